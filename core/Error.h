#pragma once

#include <stdexcept>
#include <string>

// An error whose message is meant for the user: it travels up to the event
// loop unchanged and is shown there in an error box titled "Zindrel".
class EZDError : public std::runtime_error {
 public:
  explicit EZDError(const std::string& message) : std::runtime_error(message) {}
};
