// SPDX-License-Identifier: MIT
#include "completion.h"

#include <algorithm>
#include <string_view>

namespace params_tools {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the end of `text`, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool IsOptionWord(const std::string &word) {
    // A lone "-" is an ordinary argument. "--" does pass this test, so Take looks for it first.
    return word.size() > 1 && word[0] == '-';
}

// An empty group is CLI11's way to keep a subcommand out of the help.
bool Hidden(const CLI::App *command) { return command->get_group().empty(); }

// CLI11 stores names without their dashes, so these are put back before comparing. Only a whole
// name matches, not the beginning of one.
CLI::Option *OptionNamed(CLI::App *command, std::string_view word) {
    for (CLI::Option *o : command->get_options()) {
        for (const std::string &l : o->get_lnames())
            if (word == "--" + l)
                return o;
        for (const std::string &s : o->get_snames())
            if (word == "-" + s)
                return o;
    }
    return nullptr;
}

// The order is that of the model's options, and Walk::positional is an index into this list.
std::vector<CLI::Option *> Positionals(CLI::App *command) {
    std::vector<CLI::Option *> out;
    for (CLI::Option *o : command->get_options())
        if (o->get_positional())
            out.push_back(o);
    return out;
}

// Where the words before the one being completed leave the command line:
// in which (sub)command, with which positional arguments, and whether an
// option waits for its value.
struct Walk {
    // Starts at the program's App and moves down with each subcommand that is recognized.
    CLI::App *command;
    // Holds the arguments of the current command only; entering a subcommand empties it.
    std::vector<GivenArgument> given;
    std::size_t positional = 0; // the next positional argument
    CLI::Option *pending = nullptr;
    bool options_ended = false; // after "--"

    // The order of the tests matters. A waiting option takes the word whatever it looks like, so a
    // value that begins with "-" is not mistaken for an option, nor one that equals a subcommand's
    // name for that subcommand.
    void Take(const std::string &word) {
        if (pending != nullptr) {
            pending = nullptr;
        } else if (word == "--" && !options_ended) {
            options_ended = true;
        } else if (IsOptionWord(word) && !options_ended) {
            // A flag takes no items and leaves nothing pending, so the word after it is read
            // afresh.
            CLI::Option *o = OptionNamed(command, word);
            if (o != nullptr && o->get_items_expected_max() > 0)
                pending = o; // "--name=VALUE" is found by no name
        } else if (CLI::App *sub = Subcommand(word)) {
            // Positional arguments are counted anew, since the index now refers to the
            // subcommand's own list.
            command = sub;
            given.clear();
            positional = 0;
        } else {
            const std::vector<CLI::Option *> p = Positionals(command);
            if (positional < p.size()) {
                given.push_back(GivenArgument{p[positional]->get_name(), word});
                // An argument that takes several words stays the next one, so each further word is
                // recorded under the same name. Words beyond the last positional argument are
                // dropped.
                if (p[positional]->get_items_expected_max() == 1)
                    ++positional;
            }
        }
    }

    CLI::App *Subcommand(const std::string &word) const {
        // Once a positional argument has been given, a word that equals a subcommand's name is
        // just another argument.
        if (!given.empty())
            return nullptr;
        // The empty filter makes CLI11 list all subcommands of the model. Without an argument it
        // would list the parsed ones, and nothing is parsed here.
        for (CLI::App *sub : command->get_subcommands({}))
            if (sub->get_name() == word)
                return sub;
        return nullptr;
    }
};

// What the shell is to do with the word, and the candidates.
struct Answer {
    // When set, `words` stays empty and the shell finds the file names itself.
    bool files = false;
    std::vector<std::string> words;
};

// The choices of an option checked with CLI::IsMember, which describes
// itself as "{a,b,c}".
std::vector<std::string> Choices(CLI::Option *o) {
    std::vector<std::string> out;
    for (int i = 0;; ++i) {
        CLI::Validator *v = nullptr;
        try {
            // get_validator throws for an index past the end, and that is what ends this loop.
            v = o->get_validator(i);
        } catch (const CLI::OptionNotFound &) {
            break; // past the last
        }
        const std::string d = v != nullptr ? v->get_description() : "";
        if (d.size() < 2 || d.front() != '{' || d.back() != '}')
            continue;
        std::string item;
        // The added comma closes the last item: "{a,b}" is read as "a,b," and gives "a" and "b".
        for (char c : d.substr(1, d.size() - 2) + ",") {
            if (c == ',') {
                out.push_back(item);
                item.clear();
            } else {
                item += c;
            }
        }
    }
    return out;
}

Answer Known(const std::string &what, const Walk &walk,
             const CompletionValues &values) {
    Answer a;
    // The callback may be unset, and it may know nothing. Both give an empty list of words, not an
    // error.
    if (values)
        if (auto found = values(what, walk.given))
            a.words = std::move(*found);
    return a;
}

Answer OptionValues(CLI::Option *o, const Walk &walk,
                    const CompletionValues &values) {
    Answer a;
    // Choices held in the model come first, then file names for the type FILE. Only for other
    // types is the callback asked, with the type's name.
    a.words = Choices(o);
    if (!a.words.empty())
        return a;
    if (o->get_type_name() == "FILE") {
        a.files = true;
        return a;
    }
    return Known(o->get_type_name(), walk, values);
}

Answer OptionNames(CLI::App *command) {
    Answer a;
    for (CLI::Option *o : command->get_options()) {
        // Positional arguments are given by place, so their names are not offered as words to
        // type.
        if (o->get_positional())
            continue;
        for (const std::string &l : o->get_lnames())
            a.words.push_back("--" + l);
        for (const std::string &s : o->get_snames())
            a.words.push_back("-" + s);
    }
    return a;
}

Answer Next(Walk &walk, const CompletionValues &values) {
    const std::vector<CLI::Option *> p = Positionals(walk.command);
    // Hidden subcommands are not offered, yet Take still enters one that was typed in full.
    std::vector<CLI::App *> subs = walk.command->get_subcommands(
        [](const CLI::App *sub) { return !Hidden(sub); });
    // A command that has visible subcommands offers only these until an argument is given, even if
    // it also takes positional ones.
    if (walk.given.empty() && !subs.empty()) {
        Answer a;
        for (const CLI::App *sub : subs)
            a.words.push_back(sub->get_name());
        return a;
    }
    if (walk.positional >= p.size())
        return Answer{};
    // The argument's name decides: "file" and "files" leave the work to the shell, and any other
    // name is put to the callback.
    const std::string what = p[walk.positional]->get_name();
    if (what == "file" || what == "files")
        return Answer{true, {}};
    return Known(what, walk, values);
}

Answer AnswerFor(Walk &walk, const std::string &word, std::string *prefix,
                 const CompletionValues &values) {
    // As in Take, a waiting option goes first, so a value that begins with "-" is completed as a
    // value.
    if (walk.pending != nullptr)
        return OptionValues(walk.pending, walk, values);
    // A lone "-" is standard input to the command, but typed before a
    // completion it asks for the options.
    if (walk.options_ended || word.empty() || word[0] != '-')
        return Next(walk, values);
    // For "--color=al" the option is looked up as "--color" and the prefix becomes "--color=".
    // Complete then matches the candidates against "al" and prints the prefix before each.
    const std::size_t equals = word.find('=');
    if (StartsWith(word, "--") && equals != std::string::npos) {
        CLI::Option *o = OptionNamed(walk.command, word.substr(0, equals));
        if (o == nullptr || o->get_items_expected_max() == 0)
            return Answer{};
        *prefix = word.substr(0, equals + 1);
        return OptionValues(o, walk, values);
    }
    return OptionNames(walk.command);
}

} // namespace

void Complete(const CLI::App &app, const std::vector<std::string> &words,
              const CompletionValues &values, std::ostream &out) {
    // CLI11's accessors that walk the model are not const.
    Walk walk{const_cast<CLI::App *>(&app), {}, 0, nullptr, false};
    // The last word is still being typed, so it is never handed to Take. With no words at all it
    // counts as empty.
    const std::string last = words.empty() ? std::string() : words.back();
    // Written as i + 1 < size() because size() - 1 would wrap for an empty list.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        walk.Take(words[i]);
    std::string prefix;
    const Answer a = AnswerFor(walk, last, &prefix, values);
    // This line is printed even when no candidate follows, as the shell scripts read it first.
    out << (a.files ? "files" : "words") << '\n';
    // The prefix is either empty or the beginning of `last`, so substr stays in range.
    const std::string_view typed = std::string_view(last).substr(prefix.size());
    for (const std::string &w : a.words)
        if (StartsWith(w, typed))
            out << prefix << w << '\n';
}

} // namespace params_tools
