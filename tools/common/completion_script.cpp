// SPDX-License-Identifier: MIT
// The shells' halves of completion: each hands the words typed so far to
// `PROGRAM __complete`, which answers from the command line's own model
// (completion.cpp), and offers what it prints. They know nothing of the
// subcommands or options themselves.
#include <stdexcept>

#include "completion.h"

namespace params_tools {

namespace {

std::string Join(const std::vector<std::string> &programs) {
    std::string out;
    for (const std::string &p : programs)
        out += (out.empty() ? "" : " ") + p;
    return out;
}

// bash breaks "--name=value" at "=" (COMP_WORDBREAKS), and keeps a word's
// opening quote; the program wants the word whole and unquoted, and its
// answer is cut back to what bash replaces.
const char kBash[] = R"(
_params_complete() {
    local -a words=() lines=()
    local i w cur=${COMP_WORDS[COMP_CWORD]} quoted= strip
    for ((i = 1; i <= COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if ((${#words[@]} > 0)) &&
            [[ $w == "=" || ${COMP_WORDS[i-1]} == "=" ]]; then
            words[${#words[@]}-1]+=$w
        else
            words+=("$w")
        fi
    done
    [[ $cur == "=" ]] && cur=
    if [[ $cur == [\"\']* ]]; then
        quoted=1
        cur=${cur:1}
        w=${words[${#words[@]}-1]}
        words[${#words[@]}-1]=${w:0:${#w}-${#cur}-1}$cur
    fi
    mapfile -t lines < <("${COMP_WORDS[0]}" __complete "${words[@]}" 2>/dev/null)
    COMPREPLY=()
    if [[ ${lines[0]} == files ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
    fi
    w=${words[${#words[@]}-1]}
    strip=$((${#w} - ${#cur}))
    for w in "${lines[@]:1}"; do
        w=${w:strip}
        [[ -z $quoted ]] && printf -v w '%q' "$w"
        COMPREPLY+=("$w")
    done
    return 0
}
complete -F _params_complete )";

// zsh hands the words as typed: their quotes removed, whole.
const char kZsh[] = R"(
local -a lines
lines=("${(@f)$(${words[1]} __complete "${(@Q)words[2,CURRENT]}" 2>/dev/null)}")
if [[ ${lines[1]} == files ]]; then
    _files
else
    compadd -- "${(@)lines[2,-1]}"
fi
)";

// fish's tokens are unescaped already; the word being completed is passed
// even when it is empty.
const char kFish[] = R"(
function __params_complete
    set -l words (commandline -opc)
    set -l current (commandline -ct)
    set -l lines ($words[1] __complete $words[2..-1] "$current" 2>/dev/null)
    if test "$lines[1]" = files
        __fish_complete_path "$current"
    else
        printf '%s\n' $lines[2..-1]
    end
end
)";

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string> &programs) {
    std::string out;
    for (std::size_t i = 0; i < programs.size(); ++i)
        out += (i == 0                     ? ""
                : i + 1 == programs.size() ? " and "
                                           : ", ") +
               programs[i];
    return out;
}

std::string Header(const std::string &shell,
                   const std::vector<std::string> &programs) {
    return "# " + shell + " completion for " + Listed(programs) +
           ", made by `params completion " + shell +
           "`.\n# It asks the program itself (PROGRAM __complete WORDS...), "
           "which reads its\n# own command line, and a file named on it for "
           "sections and names.";
}

} // namespace

std::string CompletionScript(const std::string &shell,
                             const std::vector<std::string> &programs) {
    if (shell == "bash")
        return Header(shell, programs) + kBash + Join(programs) + '\n';
    if (shell == "zsh")
        return "#compdef " + Join(programs) + '\n' + Header(shell, programs) +
               kZsh;
    if (shell == "fish") {
        std::string out = Header(shell, programs) + kFish;
        for (const std::string &p : programs)
            out += "complete -c " + p + " -f -a '(__params_complete)'\n";
        return out;
    }
    throw std::invalid_argument("no completion for the shell " + shell);
}

} // namespace params_tools
