/*
 * Turns a commit into the text of a record, reads such text back under strict checks, and decides
 * how a commit that was cut off is to be settled; nothing here touches the disk. record_text and
 * parse_record are a pair, so a change of format has to reach both. decide_recovery takes the
 * parsed record with what the caller saw at each name, in the same order, and returns a plan
 * without carrying it out. The name tests guard what parsing admits, the identity tests what
 * recovery takes for a file of the commit.
 */
#include "files/commit_record.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vtcollect {
namespace {

// Must stay as long as header_2: parse_record skips header.size() characters whichever of the two
// it found.
constexpr std::string_view header = "vtcollect commit 3\n";
// Written by the earlier version, without the births: still read.
constexpr std::string_view header_2 = "vtcollect commit 2\n";

// FNV-1a, 64 bits: enough to tell a record changed by chance or cut short
// from one written whole (the record guards against accidents, not against
// its own account, which may write anything there).
std::uint64_t checksum(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::string hex16(std::uint64_t v) {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(v));
  return out;
}

// The whole field must be digits that fit T: "12x", "+5" and an empty field fail, and so does
// 4294967296 for a 32-bit owner. Twenty characters hold the largest 64-bit number.
template <typename T>
bool number(std::string_view field, T& value) {
  if (field.empty() || field.size() > 20) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size();
}

// Splits at every single blank, so two blanks in a row give an empty field and an empty line gives
// one. Callers count the fields, which makes stray blanks a damaged line.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at <= line.size()) {
    const std::size_t blank = std::min(line.find(' ', at), line.size());
    fields.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  return fields;
}

bool run_file(std::string_view name) {
  return std::find(run_file_names.begin(), run_file_names.end(), name) != run_file_names.end();
}

}  // namespace

std::string temporary_name(std::string_view target, std::string_view random_part) {
  return std::string(target) + std::string(temporary_mark) + std::string(random_part);
}

// The last mark counts, and something must stand before it.
bool is_temporary_name(std::string_view name) {
  const std::size_t at = name.rfind(temporary_mark);
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view tail = name.substr(at + temporary_mark.size());
  return tail.size() == temporary_tail && std::all_of(tail.begin(), tail.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

// The equal length leaves no room for anything between the target and the mark, or after the six
// characters.
bool is_temporary_of(std::string_view name, std::string_view target) {
  return name.size() == target.size() + temporary_mark.size() + temporary_tail &&
         name.starts_with(target) && name.substr(target.size()).starts_with(temporary_mark) &&
         is_temporary_name(name);
}

bool is_run_made(std::string_view random_part) {
  bool capital = false, small = false, digit = false;
  for (const char c : random_part) {
    capital = capital || (c >= 'A' && c <= 'Z');
    small = small || (c >= 'a' && c <= 'z');
    digit = digit || (c >= '0' && c <= '9');
  }
  return capital && small && digit;
}

bool is_leftover_name(std::string_view name) {
  // The min keeps substr within a name shorter than six characters, which is then tested whole and
  // refused below for its form.
  if (!is_run_made(name.substr(name.size() - std::min(name.size(), temporary_tail)))) return false;
  if (is_temporary_of(name, commit_record_name)) return true;
  return std::any_of(run_file_names.begin(), run_file_names.end(),
                     [&](std::string_view target) { return is_temporary_of(name, target); });
}

std::string record_text(std::uint32_t runner, const std::vector<commit_entry>& entries) {
  std::string text(header);
  text += "runner " + std::to_string(runner) + "\n";
  for (const commit_entry& e : entries) {
    text += std::to_string(e.identity) + " " + e.temporary + " " + e.target + " " +
            std::to_string(e.owner) + " " + (e.backup.empty() ? "-" : e.backup) + " " +
            std::to_string(e.backup_identity) + " " + std::to_string(e.born) + " " +
            std::to_string(e.backup_born) + "\n";
  }
  // The checksum covers everything up to the newline before "end". An undo mark appended later
  // therefore leaves it valid.
  return text + "end " + hex16(checksum(text)) + "\n";
}

parsed_record parse_record(std::string_view text) {
  parsed_record r;
  // Entries read so far are dropped, so a damaged record offers no file to act on; the runner,
  // once read, is kept.
  auto damaged = [&](std::string why) {
    r.damage = std::move(why);
    r.entries.clear();
    return r;
  };
  const bool version_2 = text.starts_with(header_2);
  if (!text.starts_with(header) && !version_2) {
    return damaged("its first line is not that of a record");
  }
  // The two births are the last fields of a line. In version 2 they keep their default of 0, which
  // same_file takes as not recorded.
  const std::size_t fields = version_2 ? 6 : 8;
  std::size_t at = header.size();
  std::size_t line_number = 1;
  bool ended = false;
  while (at < text.size() && !ended) {
    const std::size_t newline = text.find('\n', at);
    if (newline == std::string_view::npos) return damaged("it ends within a line");
    const std::string_view line = text.substr(at, newline - at);
    const std::size_t line_start = at;
    at = newline + 1;
    ++line_number;
    const std::vector<std::string_view> f = fields_of(line);
    const std::string where = "line " + std::to_string(line_number);
    if (line_number == 2) {
      if (f.size() != 2 || f[0] != "runner" || !number(f[1], r.runner)) {
        return damaged(where + " does not name the account that wrote it");
      }
      continue;
    }
    if (f.size() == 2 && f[0] == "end") {
      // Taken over the text before this line, just as record_text computed it.
      if (f[1] != hex16(checksum(text.substr(0, line_start)))) {
        return damaged("its checksum does not match its text");
      }
      ended = true;
      continue;
    }
    commit_entry e;
    if (f.size() != fields || !number(f[0], e.identity) || !number(f[3], e.owner) ||
        !number(f[5], e.backup_identity) ||
        (fields == 8 && (!number(f[6], e.born) || !number(f[7], e.backup_born)))) {
      return damaged(where + " is not a line of a record");
    }
    e.temporary = f[1];
    e.target = f[2];
    if (f[4] != "-") e.backup = f[4];
    const bool duplicate = std::any_of(r.entries.begin(), r.entries.end(),
                                       [&](const commit_entry& o) { return o.target == e.target; });
    // The names must belong together and the numbers agree with them: a backup has an identity
    // exactly when it has a name, and no birth without one. Since a temporary or backup is the
    // target plus the mark and six letters or digits, no path to another directory gets through.
    if (!run_file(e.target) || duplicate || !is_temporary_of(e.temporary, e.target) ||
        (!e.backup.empty() && (!is_temporary_of(e.backup, e.target) || e.backup == e.temporary)) ||
        e.identity == 0 || (e.backup.empty() != (e.backup_identity == 0)) ||
        (e.backup.empty() && e.backup_born != 0)) {
      return damaged(where + " names a file that is not one of a run's");
    }
    r.entries.push_back(std::move(e));
  }
  if (!ended) return damaged("it ends before its last line");
  if (r.entries.empty()) return damaged("it names no file");
  const std::string_view rest = text.substr(at);
  // Only the complete mark counts: "und", from an append cut short, makes the record damaged
  // rather than whole without undo.
  if (rest == undo_mark) {
    r.undo = true;
  } else if (!rest.empty()) {
    return damaged("it goes on after its last line");
  }
  r.whole = true;
  return r;
}

bool same_file(const seen_file& at, std::uint64_t identity, std::uint64_t born) {
  return at.present && at.identity == identity && (born == 0 || at.born == born);
}

bool new_file_at_temporary(const commit_entry& e, const seen_file& at) {
  return at.regular && same_file(at, e.identity, e.born) && at.owner == e.owner;
}

bool new_file_at_target(const commit_entry& e, const seen_file& at) {
  return at.regular && same_file(at, e.identity, e.born);
}

// No test for a regular file here, since the earlier file may be a symbolic link.
bool earlier_file_at(const commit_entry& e, const seen_file& at) {
  return !e.backup.empty() && same_file(at, e.backup_identity, e.backup_born);
}

recovery_plan decide_recovery(const parsed_record& record, const std::vector<seen_entry>& seen) {
  recovery_plan plan;
  // A plan starts as stuck, so each early return that only adds reasons refuses the run.
  if (!record.whole || seen.size() != record.entries.size()) {
    plan.reasons.push_back("the record cannot be read");
    return plan;
  }
  // What cannot be looked at may be anything: nothing moves.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const commit_entry& e = record.entries[i];
    const std::pair<const std::string*, const seen_file*> names[] = {
        {&e.temporary, &seen[i].temporary},
        {&e.target, &seen[i].target},
        {&e.backup, &seen[i].backup}};
    for (const auto& [name, at] : names) {
      if (at->error != 0) {
        plan.reasons.push_back(*name + " cannot be looked at: " + std::strerror(at->error));
      }
    }
  }
  if (!plan.reasons.empty()) return plan;
  // The target as the earlier run left it: its earlier file, or no file.
  auto as_before = [](const commit_entry& e, const seen_file& target) {
    return e.backup.empty() ? !target.present : earlier_file_at(e, target);
  };
  // Going forward is tried first, unless an undo had begun: then some targets may already be put
  // back. With one new file at its target and another still at its temporary over the earlier
  // file, the plan is finish; with both at their targets, it is clear.
  if (!record.undo) {
    bool every_new = true, any_waiting = false;
    std::vector<std::string> reasons;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      const commit_entry& e = record.entries[i];
      if (new_file_at_target(e, seen[i].target)) continue;
      if (!new_file_at_temporary(e, seen[i].temporary)) {
        // One new file found at neither name rules out finishing, so the reasons gathered so far
        // are dropped and the checks for putting back decide.
        every_new = false;
        break;
      }
      any_waiting = true;
      // A rename over a file that is neither would lose it.
      if (!as_before(e, seen[i].target)) {
        reasons.push_back(e.target + " holds a file that is neither the earlier one nor the new");
      }
    }
    if (every_new && reasons.empty()) {
      plan.what = any_waiting ? recovery::finish : recovery::clear;
      return plan;
    }
    // Every new file is there but a target holds a foreign one: the plan stays stuck and does not
    // turn to undo.
    if (every_new) {
      plan.reasons = std::move(reasons);
      return plan;
    }
  }
  // Put back: each target must hold the earlier file, the new one or
  // nothing, and an earlier file must still be somewhere.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const commit_entry& e = record.entries[i];
    const seen_file& target = seen[i].target;
    // An absent target is accepted even where an earlier file was recorded, provided that the next
    // test finds it at its backup.
    const bool known = as_before(e, target) || new_file_at_target(e, target) || !target.present;
    if (!known) {
      plan.reasons.push_back(e.target + " holds a file that is neither the earlier one nor the new");
    } else if (!e.backup.empty() && !earlier_file_at(e, target) &&
               !earlier_file_at(e, seen[i].backup)) {
      plan.reasons.push_back("the earlier " + e.target + " is at neither its name nor its backup " +
                             e.backup);
    }
  }
  // A single entry that cannot be put back holds up all of them, so an undo is never planned for
  // part of the files.
  plan.what = plan.reasons.empty() ? recovery::undo : recovery::stuck;
  return plan;
}

}  // namespace vtcollect
