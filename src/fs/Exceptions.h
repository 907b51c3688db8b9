#pragma once
// The exception family that command handlers catch and report with
// Prompt::ReportError: memory, file and any other failure.
#include <exception>
#include <string>

class CException : public std::exception {
 public:
  CException() = default;
  explicit CException(std::string message) : message_(std::move(message)) {}
  // The text shown to the user; empty for an exception without a message.
  virtual std::string GetErrorMessage() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 protected:
  std::string message_;
};

class CMemoryException : public CException {
 public:
  CMemoryException() : CException("Out of memory.") {}
};

class CFileException : public CException {
 public:
  enum Cause {
    none = 0, genericException = 1, fileNotFound = 2, badPath = 3, tooManyOpenFiles = 4,
    accessDenied = 5, invalidFile = 6, removeCurrentDir = 7, directoryFull = 8,
    badSeek = 9, hardIO = 10, sharingViolation = 11, lockViolation = 12, diskFull = 13,
    endOfFile = 14,
  };

  CFileException(int cause, long osError, std::string fileName);

  // The cause for an errno value (our table, in the spirit of the Windows one).
  static int CauseFromErrno(int err);
  // The English text of a cause with every %1 replaced by the name
  // ("an unnamed file" when the name is empty).
  static std::string MessageFor(int cause, const std::string& fileName);

  int m_cause;
  long m_lOsError;
  std::string m_strFileName;
};
