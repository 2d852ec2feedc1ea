#pragma once
// `bridgehead prefs …`: lists, reads, writes and clears the preferences store.
//
//   bridgehead prefs [--prefs FILE] list
//   bridgehead prefs [--prefs FILE] get KEY [--bools]
//   bridgehead prefs [--prefs FILE] set KEY (--int N | --float X | --text S | --bools 1,0,1)
//   bridgehead prefs [--prefs FILE] delete KEY
//   bridgehead prefs [--prefs FILE] clear
//   bridgehead prefs --help
//
// Options may come before or after the command's words (`prefs list --prefs FILE`). Without
// --prefs the user's store (Prefs::DefaultPath) is used, its folder created when needed; a
// --prefs file must be in a folder that exists. list and get never create the
// file: a missing file reads as an empty store.
// list  prints one line per key, sorted: KEY<TAB>int|float|text<TAB>VALUE. In this listing a
//       backslash, tab, line break or other control byte in a key or text is written as \\, \t,
//       \n, \r or \xHH, so every entry stays on one line.
// get   prints the stored value as it is: an int in decimal, a float with 9 significant digits
//       (it reads back to the same float), a text verbatim (a flag list as its Base64 text).
//       An empty text prints an empty line; an absent key is an error (status 1).
// get --bools prints the decoded flag list as 1,0,1 (an empty line for an empty list); a key of
//       another kind or a text that is no flag list is an error that says so (status 1).
// delete of an absent key succeeds and changes nothing.
// Exit status: 0 done; 1 an absent key or one of another kind, or a store that could not be
// opened or refused the write; 2 bad arguments or an unusable number, with one line on standard
// error.
#include <ostream>
#include <string>
#include <vector>

namespace bh {

struct PrefsOptions;

// Runs the parsed command. Closes the store it opened when done.
int RunPrefsCommand(const PrefsOptions& options, std::ostream& out, std::ostream& err);
// The same from the words after `bridgehead prefs`, parsed by the command-line table.
int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// A flag list as `set --bools` takes it: 1s and 0s separated by commas, at most the codec's limit.
bool ValidFlagList(const std::string& text);

}  // namespace bh
