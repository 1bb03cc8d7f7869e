#pragma once
// Turns the lock password of a sequence file into the text the file stores.
//
// Nothing needs a lock password back in clear text: the lock dialogs only ask
// whether a typed password is the right one. So a file stores a salted, slow
// hash (PBKDF2 with SHA-256) instead of the password, and a lock cannot be
// read off the file:
//
//   pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
//
// A document holds its lock in FileInfo::Password, a LockPassword: the
// stored text its file held, or the clear text of a password set since (or
// read from a file of the older format), never both in one member. Encode
// passes stored text through unchanged and hashes clear text. A typed
// password is compared by LockPassword::Verify; a LockPassword cannot be
// compared with a text.

#include "orbellecmds_export.h"

#include <QString>

class ORBELLE_CMDS_EXPORT PasswordCodec {
public:
  virtual ~PasswordCodec();

  // The text stored in the file for a lock password: "" for "", stored text
  // unchanged, else a new salted hash. The last hash is reused while the
  // password stays the same, so saving a document again does not change its
  // file.
  virtual QString Encode(const QString &password);
  // What the document holds for the password element of a file: the stored
  // text, unchanged (Verify compares typed passwords with it).
  virtual QString Decode(const QString &stored);

  // True when `typed` opens a lock whose password is held as `lock`
  // (FileInfo::Password): stored text is checked by hashing `typed` with its
  // salt; anything else (a password set in this session, or a file of
  // another program) is compared exactly. An empty lock is opened by "".
  static bool Verify(const QString &typed, const QString &lock);
  // True for text in the stored form above.
  static bool IsStored(const QString &text);
  // The stored form of a password with a fresh salt ("" for "").
  static QString Hash(const QString &password);

  // What a file stores for a lock.
  QString Encode(const class LockPassword &lock);

private:
  QString hashOnce(const QString &password);
  QString lastPassword_;
  QString lastStored_;
};

// The lock password of a sequence document.
class ORBELLE_CMDS_EXPORT LockPassword final {
public:
  LockPassword() = default;
  // The text a sequence file stores (Decode of the codec applied).
  static LockPassword FromStored(const QString &stored);
  // A password in clear text: one set by the user, or one the older file
  // format held. It is hashed when the document is saved.
  static LockPassword FromClearText(const QString &password);

  // True when `typed` opens the lock (PasswordCodec::Verify).
  bool Verify(const QString &typed) const;
  // True when there is no password.
  bool IsEmpty() const { return stored_.isEmpty() && clear_.isEmpty(); }
  void Clear() { *this = LockPassword(); }
  // Sets a new password in clear text.
  void Set(const QString &password) { *this = FromClearText(password); }
  // The stored text read from the file; "" for a password in clear text.
  QString StoredText() const { return stored_; }
  bool operator==(const LockPassword &) const = default;
  // Deliberately none: comparing a lock with a typed text never matches a
  // stored hash. Use Verify.
  bool operator==(const QString &) const = delete;

private:
  friend class PasswordCodec;
  QString stored_;
  QString clear_;
};
