// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Marks a message text for the translation catalogue: lupdate reads it as
// QT_TRANSLATE_NOOP(context, text); here it is the text itself. Messages of
// the core use the context "EZDError".
#define ZD_TRANSLATE_NOOP(context, text) text

// Puts args[0] in place of %1, args[1] of %2 and so on up to %9, in one pass,
// so a path that itself holds "%2" stays as it is. A place with no argument
// stays as written.
std::string FormatMessage(std::string_view text, const std::vector<std::string>& args);

// A message with "%1" (or, in older texts, "%s") standing for a file's path,
// the path put in its place.
inline std::string WithPath(const char* message, const std::string& path) {
  std::string text = message;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) return text.replace(at, 2, path);
  return FormatMessage(text, {path});
}

// An error whose message is meant for the user: it travels up to the event
// loop unchanged and is shown there in an error box titled "Zindrel".
//
// Its message id is the untranslated text, with %1, %2 ... standing for its
// arguments (paths, values); what() is that text filled in. A window shows
// the id translated (context "EZDError") and filled in with the same
// arguments. An error made from a finished text has that text as its id and
// no arguments.
class EZDError : public std::runtime_error {
 public:
  explicit EZDError(const std::string& message) : std::runtime_error(message), FId(message) {}
  // id: a ZD_TRANSLATE_NOOP("EZDError", ...) text.
  EZDError(const char* id, std::vector<std::string> args)
      : std::runtime_error(FormatMessage(id, args)), FId(id), FArgs(std::move(args)) {}
  // As above; bit n of messageArgs marks args[n] as itself a
  // ZD_TRANSLATE_NOOP("EZDError", ...) text (a reason), shown translated too,
  // so that no message mixes two languages.
  EZDError(const char* id, std::vector<std::string> args, std::uint32_t messageArgs)
      : EZDError(id, std::move(args)) {
    FMessageArgs = messageArgs;
  }

  const std::string& Id() const { return FId; }
  const std::vector<std::string>& Args() const { return FArgs; }
  bool ArgIsMessage(std::size_t n) const { return n < 32 && ((FMessageArgs >> n) & 1u) != 0; }

 private:
  std::string FId;
  std::vector<std::string> FArgs;
  std::uint32_t FMessageArgs = 0;
};
