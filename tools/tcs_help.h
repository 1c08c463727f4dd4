// The tool's help in one place: the examples of each command, the help of
// each edit verb, "did you mean" suggestions, and the man page and bash
// completion that the build makes from the same text.
#ifndef TCSPACE_TOOLS_TCS_HELP_H
#define TCSPACE_TOOLS_TCS_HELP_H

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <string>
#include <vector>

// One verb of `tcs edit`.
struct VerbHelp {
  const char* name;
  const char* arguments;  // "AT NEWIN [--ripple]"
  const char* summary;    // one line
  const char* details;    // more lines, or ""
  const char* example;    // a whole command line
};
const std::vector<VerbHelp>& editVerbs();
const VerbHelp* findVerb(const std::string& name);

// The verbs as a block for the help of `tcs edit`.
std::string editVerbsText();
// The help of one verb: usage, what it does, an example.
std::string verbHelpText(const VerbHelp& verb);

// Example command lines of a command, for its help ("" for none).
std::string commandExamples(const std::string& command);

// The names among `candidates` close to `given` (a typing slip or a
// prefix), best first; empty when none is close.
std::vector<std::string> closeNames(const std::string& given,
                                    const std::vector<std::string>& candidates);
// " (did you mean 'show'?)", or "" when nothing is close.
std::string didYouMean(const std::string& given, const std::vector<std::string>& candidates);

// The man page (roff) and the bash completion script of the tool, made
// from its command line parser and the texts above.
std::string manPage(const CLI::App& app, const std::string& version);
std::string bashCompletion(const CLI::App& app);

// The option names of a command ("--json", "-o", ...), its parents'
// included.
std::vector<std::string> optionNames(const CLI::App& cmd);

#endif  // TCSPACE_TOOLS_TCS_HELP_H
