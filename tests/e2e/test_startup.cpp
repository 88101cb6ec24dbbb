// The real viewer's start-up, as a user sees it: console text byte for byte, window, exit code.
#include <gtest/gtest.h>

#include "support/viewer_session.h"

namespace {

const std::string kHelpText =
    "\n=== УПРАВЛЕНИЕ ===\n"
    "Мышь:\n"
    "  - Левая кнопка: вращение модели\n"
    "  - Правая кнопка: приближение/отдаление\n"
    "\nШейдеры:\n"
    "  - 1: Phong (классическое освещение)\n"
    "  - 2: Toon (мультяшный)\n"
    "  - 3: Normal (нормали)\n"
    "  - 4: Wireframe\n"
    "  - 5: Sky (небо)\n"
    "\nПараметры неба (шейдер Sky):\n"
    "  - h/H: уменьшить/увеличить высоту\n"
    "  - e/E: уменьшить/увеличить угол солнца\n"
    "  - i/I: уменьшить/увеличить интенсивность\n"
    "  - P: вывести цвет неба в консоль\n"
    "\nПрочее:\n"
    "  - W: каркасный режим\n"
    "  - ESC: выход\n";

const std::string kAllShadersBuilt =
    "✓ Загружен: Phong (освещение)\n"
    "✓ Загружен: Toon (мультяшный)\n"
    "✓ Загружен: Normal (нормали)\n"
    "✓ Загружен: Wireframe Style\n"
    "✓ Загружен: Sky (небо)\n"
    "\nДоступно шейдеров: 5\n";

const std::string kCube =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

TEST(Startup, transcriptOfAFullStartAndEscape) {
    ViewerSession viewer;
    viewer.workDir().write("cube.obj", kCube);
    viewer.start({"cube.obj"});
    ASSERT_TRUE(viewer.waitUntilReady()) << viewer.process().out() << viewer.process().err();
    ASSERT_TRUE(viewer.key("Escape"));
    EXPECT_EQ(viewer.waitForExit(), 0);
    EXPECT_EQ(viewer.process().out(), kAllShadersBuilt +
                                          "Модель загружена успешно!\nВершин: 8\nГраней: 6\n" +
                                          kHelpText + "\nТекущий шейдер: Phong (освещение)\n");
    EXPECT_EQ(viewer.process().err(), "");
}

}  // namespace
