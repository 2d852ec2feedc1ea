#pragma once
// `bridgehead prefs …`: lists, reads, writes and clears the preferences store.
//
//   bridgehead prefs [--prefs FILE] list
//   bridgehead prefs [--prefs FILE] get KEY [--bools]
//   bridgehead prefs [--prefs FILE] set KEY (--int N | --float X | --text S | --bools 1,0,1)
//   bridgehead prefs [--prefs FILE] delete KEY
//   bridgehead prefs [--prefs FILE] clear
//   bridgehead prefs help
//
// Without --prefs the user's store (Prefs::DefaultPath) is used. list and get never create the
// file: a missing file reads as an empty store.
// list  prints one line per key, sorted: KEY<TAB>int|float|text<TAB>VALUE. In this listing a
//       backslash, tab, line break or other control byte in a key or text is written as \\, \t,
//       \n, \r or \xHH, so every entry stays on one line.
// get   prints the stored value as it is: an int in decimal, a float with 9 significant digits
//       (it reads back to the same float), a text verbatim (a flag list as its Base64 text).
//       An absent key prints an empty line and still succeeds, as the game reads absent keys
//       as empty values; `list` tells whether a key exists.
// get --bools prints the decoded flag list as 1,0,1 (an empty line for an empty, absent or
//       unusable list); decoding errors go to the log, which is echoed to standard error.
// delete of an absent key succeeds and changes nothing.
// Exit status: 0 done; 1 the store could not be opened or refused the write; 2 bad arguments or
// an unusable number, with one line on standard error.
#include <ostream>
#include <string>
#include <vector>

namespace bh {

// args are the words after `bridgehead prefs`. Prints to standard output and standard error.
int RunPrefsCommand(const std::vector<std::string>& args);
// The same, printing to the given streams (for tests). Closes the store it opened when done.
int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bh
