// Measures the functions of a source tree: the lines from a function's
// opening brace to its closing brace, both counted. Fails (exit 1) on a
// function longer than the limit unless it is allowed by name, and on an
// allowed name that no longer is that long, so the list stays today's.
//
//   function_lengths [--limit N] [--list N] [--allow NAME]... DIR...
//
// --list N prints every function of at least N lines, longest first.
// A name is as written at the definition ("run_files::commit"); a lambda
// outside any function is "lambda". The reading is lexical: comments,
// string and character literals (raw ones too) and preprocessor lines are
// skipped, and a brace opens a function where it follows a parameter list
// (")", "const", "noexcept", "override", "final", "mutable", or a trailing
// return type) outside any other function.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct token {
  std::string text;
  int line = 0;
};

bool identifier_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The tokens that matter for braces and names.
std::vector<token> tokens_of(const std::string& s) {
  std::vector<token> out;
  int line = 1;
  bool line_start = true;  // only blanks since the last newline
  std::size_t i = 0;
  auto skip_to = [&](std::size_t end) {
    for (; i < end && i < s.size(); ++i) line += s[i] == '\n';
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
      line_start = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#' && line_start) {  // a preprocessor line, with its continuations
      std::size_t end = i;
      while (end < s.size() && !(s[end] == '\n' && s[end - 1] != '\\')) ++end;
      skip_to(end);
      continue;
    }
    line_start = false;
    if (s.compare(i, 2, "//") == 0) {
      skip_to(s.find('\n', i));
      continue;
    }
    if (s.compare(i, 2, "/*") == 0) {
      const std::size_t end = s.find("*/", i + 2);
      skip_to(end == std::string::npos ? s.size() : end + 2);
      continue;
    }
    if (identifier_start(c)) {
      std::size_t end = i;
      while (end < s.size() && identifier_char(s[end])) ++end;
      const std::string word = s.substr(i, end - i);
      if (end < s.size() && s[end] == '"' && !word.empty() && word.back() == 'R') {
        // R"delimiter( ... )delimiter"
        const std::size_t open = s.find('(', end);
        const std::string close = ")" + s.substr(end + 1, open - end - 1) + "\"";
        const std::size_t stop = s.find(close, open);
        skip_to(stop == std::string::npos ? s.size() : stop + close.size());
        out.push_back({"\"\"", line});
        continue;
      }
      out.push_back({word, line});
      i = end;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t end = i;
      while (end < s.size() && (identifier_char(s[end]) || s[end] == '.' || s[end] == '\'')) ++end;
      out.push_back({"0", line});
      i = end;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::size_t end = i + 1;
      while (end < s.size() && s[end] != c && s[end] != '\n') end += s[end] == '\\' ? 2 : 1;
      out.push_back({std::string(2, c), line});
      i = end + 1;
      continue;
    }
    if (s.compare(i, 2, "::") == 0 || s.compare(i, 2, "->") == 0) {
      out.push_back({s.substr(i, 2), line});
      i += 2;
      continue;
    }
    out.push_back({std::string(1, c), line});
    ++i;
  }
  return out;
}

struct function_length {
  std::string file;
  std::string name;
  int line = 0;
  int lines = 0;
};

bool is_identifier(const std::string& t) { return !t.empty() && identifier_start(t[0]); }

// The name of the function whose parameter list opens at tokens[open].
std::string name_before(const std::vector<token>& t, std::size_t open) {
  if (open == 0) return "lambda";
  std::size_t k = open - 1;
  if (t[k].text == "operator") return "operator()";
  if (k >= 1 && t[k - 1].text == "operator") return "operator" + t[k].text;
  if (!is_identifier(t[k].text)) return "lambda";
  std::string name = t[k].text;
  while (k >= 2 && t[k - 1].text == "::" && is_identifier(t[k - 2].text)) {
    name = t[k - 2].text + "::" + name;
    k -= 2;
  }
  if (k >= 1 && t[k - 1].text == "~") name = "~" + name;
  return name;
}

std::vector<function_length> functions_of(const std::string& file, const std::string& text) {
  const std::vector<token> t = tokens_of(text);
  // A member's braced initializer stands between a constructor's parameter
  // list and its body.
  enum class brace { other, member, function, inner };
  struct open_brace {
    brace kind;
    std::string name;
    int line;
  };
  std::vector<open_brace> braces;
  std::vector<function_length> found;
  // Outside any function: the parentheses open, the name before this
  // declaration's first "(", whether a parameter list was just closed (and
  // perhaps qualified or given a trailing return type), and whether a
  // constructor's initializers follow it.
  int parens = 0;
  std::string declared;
  bool after_parameters = false;
  bool initializers = false;
  auto forget = [&] {
    declared.clear();
    after_parameters = false;
    initializers = false;
  };
  int in_function = 0;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const std::string& x = t[k].text;
    if (x == "{") {
      brace kind = brace::other;
      if (in_function > 0) {
        kind = brace::inner;
      } else if (parens == 0 && after_parameters) {
        kind = brace::function;
      } else if (parens == 0 && initializers) {
        kind = brace::member;
      }
      braces.push_back({kind, declared.empty() ? "lambda" : declared, t[k].line});
      if (kind == brace::function) ++in_function;
      if (kind != brace::member && kind != brace::inner) forget();
      continue;
    }
    if (x == "}") {
      if (braces.empty()) continue;
      const open_brace b = braces.back();
      braces.pop_back();
      if (b.kind == brace::inner) continue;
      if (b.kind == brace::function) {
        --in_function;
        found.push_back({file, b.name, b.line, t[k].line - b.line + 1});
      }
      if (b.kind == brace::member) {
        after_parameters = true;
      } else {
        forget();
      }
      continue;
    }
    if (in_function > 0) continue;
    if (x == "(") {
      if (parens == 0 && declared.empty()) declared = name_before(t, k);
      ++parens;
    } else if (x == ")") {
      if (parens > 0) --parens;
      after_parameters = parens == 0;
    } else if (parens > 0) {
      continue;
    } else if (x == ";" || x == "=") {
      forget();
    } else if (x == ",") {
      if (!initializers) forget();
      after_parameters = false;
    } else if (x == ":" && after_parameters) {
      initializers = true;
      after_parameters = false;
    } else if (!(is_identifier(x) || x == "->" || x == "::" || x == "<" || x == ">" ||
                 x == "&" || x == "*")) {
      // Qualifiers and a trailing return type keep the parameter list's
      // claim on the next "{"; anything else ends it.
      after_parameters = false;
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  int limit = 80;
  int list = 0;
  std::set<std::string> allowed;
  std::vector<std::filesystem::path> roots;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if ((arg == "--limit" || arg == "--list" || arg == "--allow") && a + 1 < argc) {
      const std::string value = argv[++a];
      if (arg == "--limit") limit = std::stoi(value);
      if (arg == "--list") list = std::stoi(value);
      if (arg == "--allow") allowed.insert(value);
    } else {
      roots.emplace_back(arg);
    }
  }
  if (roots.empty()) {
    std::cerr << "usage: function_lengths [--limit N] [--list N] [--allow NAME]... DIR...\n";
    return 2;
  }
  std::vector<function_length> all;
  for (const std::filesystem::path& root : roots) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".cc")) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      const std::vector<function_length> here =
          functions_of(file.lexically_relative(root.parent_path()).generic_string(), text);
      all.insert(all.end(), here.begin(), here.end());
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const function_length& a, const function_length& b) {
    return a.lines > b.lines;
  });
  int faults = 0;
  std::set<std::string> still_long;
  for (const function_length& f : all) {
    if (list > 0 && f.lines >= list) {
      std::cout << f.lines << "  " << f.name << "  " << f.file << ":" << f.line << "\n";
    }
    if (f.lines <= limit) continue;
    if (allowed.count(f.name) != 0) {
      still_long.insert(f.name);
      continue;
    }
    std::cerr << f.file << ":" << f.line << ": " << f.name << " has " << f.lines
              << " lines, more than " << limit << ": split it where it does several things\n";
    ++faults;
  }
  for (const std::string& name : allowed) {
    if (still_long.count(name) != 0) continue;
    std::cerr << name << " is allowed more than " << limit
              << " lines but no longer has them: take it off the list\n";
    ++faults;
  }
  return faults == 0 ? 0 : 1;
}
