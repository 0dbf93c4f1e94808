// Exceptions of the platform. Errors are exceptions throughout; nothing returns an
// error code. EAbort is the silent abort: every display ignores it.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Base of every error the platform and the layers above raise on purpose.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}

  // The text meant for the user.
  std::string Message() const { return what(); }

  // An error that has already been shown to the user is marked so that no display
  // shows it a second time (a handler that showed it rethrows the same object).
  bool Shown() const { return shown_; }
  void MarkShown() const { shown_ = true; }

 private:
  mutable bool shown_ = false;
};

// The silent abort: cancels the operation in progress without any message.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// A text that cannot be read as the wanted type (date, number), or a bad format.
class EConvertError : public Exception {
  using Exception::Exception;
};

// A dataset or field used against its state or its definition.
class EDatabaseError : public Exception {
  using Exception::Exception;
};

// The database ended a transaction to break a deadlock or a serialization conflict with
// another one: nothing of it was kept, and run again from its start it may succeed.
class EDatabaseConflict : public EDatabaseError {
  using EDatabaseError::EDatabaseError;
};

// The connection was lost while a COMMIT was under way, and the database could not be
// asked in time whether the transaction was committed: it may or may not be stored.
class EDatabaseOutcomeUnknown : public EDatabaseError {
  using EDatabaseError::EDatabaseError;
};

// A malformed data or change packet.
class EPacketError : public Exception {
  using Exception::Exception;
};

// The transport to the application server failed (connect, send, receive, time-out).
class ESocketError : public Exception {
  using Exception::Exception;
};

// The application server answered a call with an error object: the call could not be
// made (unknown method, wrong arguments, internal failure, no valid session). Code() is
// the error object's code (0 when it gave none).
class EServerError : public Exception {
 public:
  explicit EServerError(const std::string& message, int code = 0)
      : Exception(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_ = 0;
};

// Raises the silent abort.
[[noreturn]] inline void Abort() { throw EAbort(); }

}  // namespace platform
