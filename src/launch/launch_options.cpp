// Reading the launcher's command line.
#include "launch/launch_options.h"

#include <algorithm>
#include <initializer_list>

namespace launch {

const char* const kCommandName = "obj_viewer_shader";
const char* const kUsageLine =
    "Использование: obj_viewer_shader [--no-fit] [--up y|z] [--shaders ПАПКА] [--] "
    "[МОДЕЛЬ.obj|МОДЕЛЬ.obj.gz|-] [параметры GLUT ...]";

namespace {

bool isOneOf(const std::string& arg, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return arg == name; });
}

// The options that belong to the launcher and so come before the model.
bool isOwnOption(const std::string& arg) {
    return isOneOf(arg, {"--fit", "--no-fit", "--up", "--shaders", "--copy-shaders", "-h", "--help",
                         "--version", "--"});
}

bool takesValue(const std::string& arg) {
    return isOneOf(arg, {"--shaders", "--copy-shaders", "-display", "-geometry"});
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
            if (!step(args_[at_])) break;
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
        if (arg == "--shaders") return folder(arg, options_.shaderDir);
        if (arg == "--copy-shaders") return copyShaders(arg);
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

    // An empty folder name would otherwise mean the installed shaders, or the working directory.
    bool folder(const std::string& option, std::string& into) {
        into = value();
        return !into.empty() || fail("после " + option + " нужно значение");
    }

    bool copyShaders(const std::string& option) {
        if (args_.size() != 2) return fail("--copy-shaders принимает только папку");
        return folder(option, options_.copyTo) && end(Action::copyShaders);
    }

    const std::vector<std::string>& args_;
    size_t at_ = 0;
    LaunchOptions options_;
};

}  // namespace

LaunchOptions readOptions(const std::vector<std::string>& args) { return Reader(args).read(); }

}  // namespace launch
