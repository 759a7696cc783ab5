#pragma once

#include <stdexcept>
#include <string>

// An error whose message is meant for the user: it travels up to the event
// loop unchanged and is shown there in an error box titled "Zindrel".
// A message with "%s" standing for a file's path, the path put in its place.
inline std::string WithPath(const char* message, const std::string& path) {
  std::string text = message;
  const std::size_t at = text.find("%s");
  return at == std::string::npos ? text : text.replace(at, 2, path);
}

class EZDError : public std::runtime_error {
 public:
  explicit EZDError(const std::string& message) : std::runtime_error(message) {}
};
