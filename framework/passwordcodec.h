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
// A document holds what it read from its file (that stored text) in
// FileInfo::Password, or the clear text of a password set since; Encode
// passes stored text through unchanged and hashes clear text, and Verify
// answers for either. The lock dialogs must compare with Verify, never with
// "==".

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

private:
  QString lastPassword_;
  QString lastStored_;
};
