// SPDX-License-Identifier: MIT
// --format=ini: the canonical listing. Parameters before the first section
// come first, then each "[name]" header with its parameters, each parameter
// as a tab, "name = value" and a newline. Names and values are written as
// the parser delivered them, byte for byte.
#include <string>

#include "output.h"

namespace params_dump {

namespace {

class IniOutput : public Output {
  public:
    IniOutput(std::FILE *out, bool several_files)
        : out_(out), several_files_(several_files) {}

    void BeginFile(std::string_view path) override {
        if (!several_files_)
            return;
        if (files_++ > 0)
            std::fputc('\n', out_);
        Write("# ");
        Write(path);
        Write("\n");
    }

    void Section(std::string_view name, const params_location *) override {
        Write("[");
        Write(name);
        Write("]\n");
    }

    void Parameter(std::string_view name, std::string_view value,
                   const params_location *) override {
        Write("\t");
        Write(name);
        Write(" = ");
        Write(value);
        Write("\n");
    }

  private:
    void Write(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), out_);
    }

    std::FILE *out_;
    bool several_files_;
    int files_ = 0;
};

} // namespace

std::unique_ptr<Output> MakeIniOutput(std::FILE *out, bool several_files) {
    return std::make_unique<IniOutput>(out, several_files);
}

} // namespace params_dump
