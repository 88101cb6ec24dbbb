// Reading the launcher's command line.
#include "launch/launch_options.h"

#include <algorithm>
#include <initializer_list>

#include "app/controls.h"
#include "launch/picture_request.h"
#include "shader/shader_table.h"

namespace launch {

const char* const kCommandName = "obj_viewer_shader";
const char* const kUsageLine =
    "Использование: obj_viewer_shader [--no-fit] [--up y|z] [--shaders ПАПКА] "
    "[--output ФАЙЛ.png [--size N]] [--keys КЛАВИШИ] [--turn X,Y] [--] "
    "[МОДЕЛЬ.obj|МОДЕЛЬ.obj.gz|-] [параметры GLUT ...]";

namespace {

bool isOneOf(const std::string& arg, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return arg == name; });
}

// The options that belong to the launcher and so come before the model.
bool isOwnOption(const std::string& arg) {
    return isOneOf(arg, {"--fit", "--no-fit", "--up", "--shaders", "--copy-shaders", "--output",
                         "--keys", "--turn", "--size", "-h", "--help", "--version", "--"});
}

bool takesValue(const std::string& arg) {
    return isOneOf(arg, {"--shaders", "--copy-shaders", "--output", "--keys", "--turn", "--size",
                         "-display", "-geometry"});
}

// Whether the program's key table gives `key` an effect when every program has built. The
// table is asked itself, so that a key added there is taken here with no edit; what it does
// to this process's copy of the interaction state is never used.
bool isBound(char key) {
    const KeyOutcome outcome = applyKey(static_cast<unsigned char>(key), kShaderCount);
    return outcome.quit || outcome.shaderSelected || outcome.wireframeToggled ||
           outcome.previewSky || outcome.redraw;
}

// The first of `keys` that the key table does not bind, or '\0' when it binds them all.
char firstUnbound(const std::string& keys) {
    for (char key : keys)
        if (!isBound(key)) return key;
    return '\0';
}

bool isGlutFlag(const std::string& arg) {
    return isOneOf(arg, {"-iconic", "-direct", "-indirect", "-gldebug", "-sync"});
}

// The reading, one argument at a time; each step returns false once a mistake or an action
// that ends the reading is set.
class Reader {
public:
    explicit Reader(const std::vector<std::string>& args) : args_(args) {}

    LaunchOptions read() {
        for (at_ = 0; at_ < args_.size(); ++at_)
            if (!step(args_[at_])) return options_;
        if (options_.size && !options_.output)
            fail("--size задаёт размер картинки и ставится только с --output");
        return options_;
    }

private:
    bool fail(const std::string& what) {
        options_.action = Action::mistake;
        options_.mistake = what;
        return false;
    }

    bool end(Action action) {
        options_.action = action;
        return false;
    }

    bool hasValue() const { return at_ + 1 < args_.size(); }
    const std::string& value() { return args_[++at_]; }

    bool takeModel(const std::string& arg) {
        if (options_.model) return fail("лишний аргумент '" + arg + "': модель открывается одна");
        options_.model = arg;
        return true;
    }

    bool step(const std::string& arg) {
        if (isOwnOption(arg) && options_.model)
            return fail("параметр '" + arg + "' ставится перед моделью");
        if (takesValue(arg) && !hasValue()) return fail("после " + arg + " нужно значение");
        if (arg == "--fit") return true;
        if (arg == "--no-fit") {
            options_.fit = false;
            return true;
        }
        if (arg == "--up") return up();
        if (arg == "--shaders") return nonEmptyValue(arg, options_.shaderDir);
        if (arg == "--copy-shaders") return copyShaders(arg);
        if (arg == "--output") return nonEmptyValue(arg, options_.output.emplace());
        if (arg == "--keys") return keys();
        if (arg == "--turn") return turn();
        if (arg == "--size") return size();
        if (arg == "-h" || arg == "--help") return end(Action::help);
        if (arg == "--version") return end(Action::version);
        if (arg == "--") return !hasValue() || takeModel(value());
        if (arg == "-display" || arg == "-geometry") {
            options_.glutArgs.push_back(arg);
            options_.glutArgs.push_back(value());
            return true;
        }
        if (isGlutFlag(arg)) {
            options_.glutArgs.push_back(arg);
            return true;
        }
        if (arg.size() > 1 && arg[0] == '-') return fail("неизвестный параметр '" + arg + "'");
        return takeModel(arg);
    }

    bool up() {
        if (!hasValue() || (args_[at_ + 1] != "y" && args_[at_ + 1] != "z"))
            return fail("после --up нужна ось y или z");
        options_.up = value()[0];
        return true;
    }

    // An empty folder name would otherwise mean the installed shaders, or the working directory,
    // and an empty picture name no file at all.
    bool nonEmptyValue(const std::string& option, std::string& into) {
        into = value();
        return !into.empty() || fail("после " + option + " нужно значение");
    }

    bool keys() {
        const std::string& text = value();
        if (!parseKeys(text))
            return fail("после --keys нужны клавиши: печатные знаки ASCII без пробелов, не '" +
                        text + "'");
        if (const char key = firstUnbound(text))
            return fail("клавиша '" + std::string(1, key) + "' в --keys ничего не делает в программе");
        options_.keys = text;
        return true;
    }

    bool turn() {
        const std::string& text = value();
        if (!parseTurn(text))
            return fail("после --turn нужны углы X,Y в градусах, каждый от -" + maxTurn() + " до " +
                        maxTurn() + ", не '" + text + "'");
        options_.turn = text;
        return true;
    }

    bool size() {
        const std::string& text = value();
        options_.size = parsePictureSize(text);
        return options_.size.has_value() ||
               fail("после --size нужно число пикселей от 1 до " +
                    std::to_string(kMaxPictureSide) + ", не '" + text + "'");
    }

    static std::string maxTurn() { return std::to_string(static_cast<int>(kMaxTurnDegrees)); }

    bool copyShaders(const std::string& option) {
        if (args_.size() != 2) return fail("--copy-shaders принимает только папку");
        return nonEmptyValue(option, options_.copyTo) && end(Action::copyShaders);
    }

    const std::vector<std::string>& args_;
    size_t at_ = 0;
    LaunchOptions options_;
};

}  // namespace

LaunchOptions readOptions(const std::vector<std::string>& args) { return Reader(args).read(); }

bool preparesTheStart(const LaunchOptions& options) {
    return options.output || options.keys || options.turn;
}

}  // namespace launch
