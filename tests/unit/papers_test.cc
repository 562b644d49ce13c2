// The papers held to the code's tables: every exit status of exit_status.h
// with the words of its meaning, every option of the command line and every
// question of the table, in each paper that lists them, and nothing more.
// The lists are read from the tables, so a status, an option or a question
// added to the code fails here until each paper tells it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "questions/questions.h"
#include "status/exit_status.h"

namespace papers_test {
namespace {

using namespace vtcollect;

// A paper of the source tree, its line ends made LF.
std::string paper(const char* name) {
  std::ifstream in(std::filesystem::path(VTCOLLECT_SOURCE_DIR) / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::erase(text, '\r');
  return text;
}

std::string help() {
  char program[] = "vtcollect";
  char option[] = "--help";
  char* argv[] = {program, option, nullptr};
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(run_program(2, argv, in, out, err), 0);
  return out.str();
}

// The text from the line `from` (excluded) to the first line after it that
// starts with `to` (excluded), or to the end.
std::string section(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t start = text.find(std::string(from) + "\n");
  EXPECT_NE(start, std::string::npos) << "no section " << from;
  if (start == std::string::npos) return {};
  const std::size_t body = start + from.size() + 1;
  const std::size_t end = to.empty() ? std::string::npos : text.find("\n" + std::string(to), body);
  return text.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Roff's escapes and fonts left aside, each macro line as its words.
std::string unroffed(const std::string& text) {
  std::string plain;
  for (std::string line : lines_of(text)) {
    if (line.starts_with(".")) {
      const std::size_t space = line.find(' ');
      line = space == std::string::npos ? "" : line.substr(space + 1);
      std::erase(line, '"');
    }
    for (std::size_t at; (at = line.find("\\f")) != std::string::npos;) line.erase(at, 3);
    for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
    for (std::size_t at; (at = line.find("\\%")) != std::string::npos;) line.erase(at, 2);
    plain += line + "\n";
  }
  return plain;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Blanks and line ends as one blank, case left aside.
std::string flat(const std::string& text) {
  std::string out;
  for (const char c : lower(text)) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// ---- Exit statuses -------------------------------------------------------

// Every exit status of the code with the words of its meaning.
std::map<int, std::vector<std::string>> code_statuses() {
  std::map<int, std::vector<std::string>> statuses;
  for (int value = 0; value < 256; ++value) {
    std::string_view words = meaning(static_cast<exit_status>(value));
    if (words.empty()) continue;
    std::vector<std::string>& phrases = statuses[value];
    for (std::size_t at; (at = words.find("; ")) != std::string_view::npos; words.remove_prefix(at + 2)) {
      phrases.emplace_back(words.substr(0, at));
    }
    phrases.emplace_back(words);
  }
  return statuses;
}

// A list whose entries start, `indent` blanks in, with a status number and
// go on in lines indented further; any other line ends an entry.
std::map<int, std::string> indented_statuses(const std::string& list, std::size_t indent) {
  std::map<int, std::string> entries;
  std::string* entry = nullptr;
  for (const std::string& line : lines_of(list)) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == indent && std::isdigit(static_cast<unsigned char>(line[first]))) {
      entry = &entries[std::stoi(line.substr(first))];
      *entry = line.substr(line.find(' ', first));
    } else if (entry != nullptr && first != std::string::npos && first > indent) {
      *entry += " " + line;
    } else {
      entry = nullptr;
    }
  }
  return entries;
}

// The README's table: | N | meaning |.
std::map<int, std::string> table_statuses(const std::string& table) {
  std::map<int, std::string> entries;
  for (const std::string& line : lines_of(table)) {
    if (line.size() > 2 && line.starts_with("| ") && std::isdigit(static_cast<unsigned char>(line[2]))) {
      entries[std::stoi(line.substr(2))] = line.substr(line.find('|', 2));
    }
  }
  return entries;
}

// The manual page's list: .TP, then .B N, then its text.
std::map<int, std::string> roff_statuses(const std::string& list) {
  std::map<int, std::string> entries;
  std::string* entry = nullptr;
  const std::vector<std::string> lines = lines_of(list);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == ".TP" && i + 1 < lines.size() && lines[i + 1].starts_with(".B ")) {
      entry = &entries[std::stoi(lines[i + 1].substr(3))];
      ++i;
    } else if (lines[i].starts_with(".PP") || lines[i].starts_with(".SH")) {
      entry = nullptr;
    } else if (entry != nullptr) {
      *entry += unroffed(lines[i]);
    }
  }
  return entries;
}

struct status_paper {
  const char* name;
  std::map<int, std::string> (*entries)();
};

const status_paper status_papers[] = {
    {"--help", [] { return indented_statuses(section(help(), "Exit status:", ""), 2); }},
    {"README.md", [] { return table_statuses(section(paper("README.md"), "## Exit statuses", "## ")); }},
    {"doc/vtcollect.1", [] { return roff_statuses(section(paper("doc/vtcollect.1"), ".SH EXIT STATUS", ".SH")); }},
    {"doc/operator-guide.txt",
     [] { return indented_statuses(section(paper("doc/operator-guide.txt"), "11. EXIT STATUSES", "12. "), 2); }},
    {"doc/windows-manual.txt",
     [] { return indented_statuses(section(paper("doc/windows-manual.txt"), "8. EXIT STATUSES", "9. "), 4); }},
};

// Each paper lists every status of the code, and no other, each with the
// words of its meaning.
TEST(Papers, TellEveryExitStatusWithItsMeaning) {
  const std::map<int, std::vector<std::string>> statuses = code_statuses();
  ASSERT_GE(statuses.size(), 10u);
  for (const status_paper& p : status_papers) {
    SCOPED_TRACE(p.name);
    const std::map<int, std::string> entries = p.entries();
    for (const auto& [value, phrases] : statuses) {
      const auto entry = entries.find(value);
      if (entry == entries.end()) {
        ADD_FAILURE() << p.name << " lacks exit status " << value;
        continue;
      }
      for (const std::string& phrase : phrases) {
        EXPECT_NE(flat(entry->second).find(lower(phrase)), std::string::npos)
            << p.name << ": status " << value << " without \"" << phrase << "\": " << entry->second;
      }
    }
    for (const auto& [value, text] : entries) {
      EXPECT_TRUE(statuses.contains(value)) << p.name << " lists exit status " << value
                                            << ", which the program lacks: " << text;
    }
  }
}

// ---- Options -------------------------------------------------------------

// Every name of every option of the command line.
std::set<std::string> code_options() {
  std::set<std::string> names;
  for (const option_usage& option : options()) {
    names.emplace(option.name);
    if (!option.short_name.empty()) names.emplace(option.short_name);
  }
  return names;
}

// The words of a line that start with a hyphen, up to a blank, '=' or
// punctuation: the names of options.
void add_option_words(const std::string& line, std::set<std::string>& names) {
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    while (!word.empty() && std::string_view(",;:)").find(word.back()) != std::string_view::npos) {
      word.pop_back();
    }
    if (word.starts_with("(")) word.erase(0, 1);
    word = word.substr(0, word.find('='));
    if (word.size() >= 2 && word[0] == '-' && (word == "--" || std::isalpha(static_cast<unsigned char>(word.back())))) {
      names.insert(word);
    }
  }
}

// The options a list names: the head of each entry, `indent` blanks in.
std::set<std::string> indented_options(const std::string& list, std::size_t indent) {
  std::set<std::string> names;
  for (const std::string& line : lines_of(list)) {
    if (line.find_first_not_of(' ') == indent && line[indent] == '-') {
      add_option_words(line.substr(0, line.find("  ", indent)), names);
    }
  }
  return names;
}

// The manual page's: the tag line after each .TP.
std::set<std::string> roff_options(const std::string& list) {
  std::set<std::string> names;
  const std::vector<std::string> lines = lines_of(list);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == ".TP") add_option_words(unroffed(lines[i + 1]), names);
  }
  return names;
}

// The README's: the commands of the section's first shell block, and the
// options it quotes in its text.
std::set<std::string> readme_options(const std::string& text) {
  std::set<std::string> names;
  const std::size_t block = text.find("```sh\n");
  const std::size_t block_end = text.find("```\n", block + 6);
  if (block == std::string::npos || block_end == std::string::npos) return names;
  add_option_words(text.substr(block + 6, block_end - block - 6), names);
  const std::string after = text.substr(block_end + 4);
  bool in_block = false;
  for (const std::string& line : lines_of(after)) {
    if (line.starts_with("```")) in_block = !in_block;
    if (in_block) continue;
    for (std::size_t at = line.find('`'); at != std::string::npos;) {
      const std::size_t end = line.find('`', at + 1);
      if (end == std::string::npos) break;
      const std::string quoted = line.substr(at + 1, end - at - 1);
      add_option_words(quoted.substr(0, quoted.find(' ')), names);
      at = line.find('`', end + 1);
    }
  }
  return names;
}

struct option_paper {
  const char* name;
  std::set<std::string> (*names)();
};

const option_paper option_papers[] = {
    {"--help", [] { return indented_options(section(help(), "Options:", "\n"), 2); }},
    {"README.md", [] { return readme_options(section(paper("README.md"), "## Command line", "## ")); }},
    {"doc/vtcollect.1", [] { return roff_options(section(paper("doc/vtcollect.1"), ".SH OPTIONS", ".SH")); }},
    {"doc/windows-manual.txt",
     [] { return indented_options(section(paper("doc/windows-manual.txt"), "5. OPTIONS", "6. "), 4); }},
};

// Each paper that lists the options lists every option, and no other.
TEST(Papers, ListEveryOptionOfTheCommandLine) {
  const std::set<std::string> code = code_options();
  ASSERT_TRUE(code.contains("--dry-run") && code.contains("-h") && code.contains("--"));
  for (const option_paper& p : option_papers) {
    SCOPED_TRACE(p.name);
    const std::set<std::string> listed = p.names();
    for (const std::string& name : code) {
      EXPECT_TRUE(listed.contains(name)) << p.name << " lacks the option " << name;
    }
    for (const std::string& name : listed) {
      EXPECT_TRUE(code.contains(name)) << p.name << " lists " << name << ", which the program lacks";
    }
  }
}

// ---- Questions -----------------------------------------------------------

// A question as its prompt names it: "Enter initial temperature (90-370 K)"
// gives "initial temperature".
std::string title(const question_row& row) {
  for (std::string_view record : row.prompt) {
    const std::size_t arrow = record.find(">>> ");
    if (arrow == std::string_view::npos) continue;
    std::string_view name = record.substr(arrow + 4);
    if (name.starts_with("Enter ")) name.remove_prefix(6);
    name = name.substr(0, std::min({name.find(" ("), name.find(':'), name.find(" ?")}));
    while (name.ends_with(' ')) name.remove_suffix(1);
    return lower(std::string(name));
  }
  ADD_FAILURE() << "no prompt names " << row.what;
  return {};
}

// The questions that headings name, in order: each heading names those
// whose titles it holds, in the order it holds them, and must name one.
std::vector<std::string> named_questions(const std::vector<std::string>& headings,
                                         const std::string& paper_name) {
  std::vector<std::string> titles;
  for (const question_row& row : questions()) titles.push_back(title(row));
  std::vector<std::string> named;
  for (const std::string& heading : headings) {
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const std::string& t : titles) {
      if (const std::size_t at = lower(heading).find(t); at != std::string::npos) found.emplace_back(at, t);
    }
    EXPECT_FALSE(found.empty()) << paper_name << " asks \"" << heading << "\", which the program does not";
    std::sort(found.begin(), found.end());
    for (const auto& f : found) named.push_back(f.second);
  }
  return named;
}

// The operator's guide: each heading at the margin, after a blank line and
// before its indented text (or a blank line), up to the review.
std::vector<std::string> guide_questions() {
  const std::vector<std::string> lines =
      lines_of(section(paper("doc/operator-guide.txt"), "3. THE DIALOGUE, QUESTION BY QUESTION", "The review"));
  std::vector<std::string> headings;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] != ' ' && lines[i - 1].empty() &&
        (lines[i + 1].empty() || lines[i + 1].starts_with("    "))) {
      headings.push_back(lines[i]);
    }
  }
  return headings;
}

// The manual page: the tag of each .TP of the dialogue.
std::vector<std::string> manual_questions() {
  const std::vector<std::string> lines = lines_of(section(paper("doc/vtcollect.1"), ".SH THE DIALOGUE", ".SH"));
  std::vector<std::string> headings;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == ".TP") headings.push_back(unroffed(lines[i + 1]));
  }
  return headings;
}

// --help: its numbered list, each line the answer's comment.
std::vector<std::string> help_questions() {
  std::vector<std::string> comments;
  for (const std::string& line : lines_of(section(help(), "order, without those not asked):", "\n"))) {
    comments.push_back(line.substr(std::min<std::size_t>(6, line.size())));
  }
  return comments;
}

// The guide and the manual page tell the dialogue question by question:
// every question of the table, in its order, and no other.
TEST(Papers, TellEveryQuestionInTheOrderAsked) {
  std::vector<std::string> titles;
  for (const question_row& row : questions()) titles.push_back(title(row));
  ASSERT_EQ(titles.size(), question_count);
  EXPECT_EQ(titles[1], "initial temperature");
  EXPECT_EQ(named_questions(guide_questions(), "doc/operator-guide.txt"), titles);
  EXPECT_EQ(named_questions(manual_questions(), "doc/vtcollect.1"), titles);
  // --help numbers them as an answer file lists them.
  const std::vector<std::string> listed = help_questions();
  ASSERT_EQ(listed.size(), question_count);
  for (std::size_t i = 0; i < question_count; ++i) {
    EXPECT_TRUE(listed[i].starts_with(questions()[i].answer_comment)) << listed[i];
  }
}

// The Notepad papers' contents list their sections, numbered as the text
// numbers them.
TEST(Papers, ContentsListTheSections) {
  // "  8.  When the experiment stopped" and "8. WHEN THE EXPERIMENT STOPPED"
  // alike: "8. when the experiment stopped".
  const auto numbered = [](const std::string& line, std::size_t indent) -> std::string {
    std::size_t end = indent;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (line.find_first_not_of(' ') != indent || end == indent || line.compare(end, 2, ". ") != 0) {
      return {};
    }
    return line.substr(indent, end - indent) + ". " + lower(line.substr(line.find_first_not_of(' ', end + 1)));
  };
  for (const char* name : {"doc/operator-guide.txt", "doc/windows-manual.txt"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> listed, headed;
    bool in_contents = false;
    for (const std::string& line : lines_of(paper(name))) {
      if (line == "Contents") in_contents = true;
      if (const std::string entry = numbered(line, 2); in_contents && !entry.empty()) {
        listed.push_back(entry);
      } else if (const std::string heading = numbered(line, 0); !heading.empty()) {
        in_contents = false;
        headed.push_back(heading);
      }
    }
    EXPECT_GE(listed.size(), 8u);
    EXPECT_EQ(listed, headed);
  }
}

// The manual page's example answer file is the one the source tree ships.
TEST(Papers, ManualPageShowsTheExampleFileAsItIs) {
  const std::string page = paper("doc/vtcollect.1");
  const std::size_t from = page.find(".EX\n\\(aqOmega 100");
  ASSERT_NE(from, std::string::npos);
  std::string shown = page.substr(from + 4, page.find(".EE\n", from) - from - 4);
  for (std::size_t at; (at = shown.find("\\(aq")) != std::string::npos;) shown.replace(at, 4, "'");
  for (std::size_t at; (at = shown.find("\\-")) != std::string::npos;) shown.erase(at, 1);
  EXPECT_EQ(shown, paper("examples/omega_100_300K.answers"));
}

}  // namespace
}  // namespace papers_test
