/*
 * Turns lock passwords into four-part hash texts and checks typed passwords against them. Making
 * and checking a hash both go through derive; a check takes the salt and iteration count from the
 * stored text, so a text hashed at another cost still verifies. parseStored alone decides what
 * counts as stored text, and whatever it refuses is compared byte for byte. The codec object keeps
 * the last password and its hash between calls, while the static methods use no shared state.
 */
#include "passwordcodec.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>
#include <optional>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// About a tenth of a second on a current PC: cheap for one unlock, slow for
// guessing.
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Stored texts from elsewhere are not trusted to name a sane cost.
constexpr int kMaxIterations = 10000000;

struct Stored {
  int iterations = 0;
  QByteArray salt;
  QByteArray hash;
};

std::optional<Stored> parseStored(const QString &text) {
  const QStringList parts = text.split(u'$');
  if (parts.size() != 4 || parts.at(0) != kScheme)
    return std::nullopt;
  bool ok = false;
  const int iterations = parts.at(1).toInt(&ok);
  if (!ok || iterations < 1 || iterations > kMaxIterations)
    return std::nullopt;
  const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const auto hash = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // The hash must be exactly 32 bytes, because derive yields that many and sameBytes refuses
  // unequal lengths; the salt may have any length but zero.
  if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes)
    return std::nullopt;
  return Stored{iterations, salt.decoded, hash.decoded};
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                            kHashBytes);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
  if (a.size() != b.size())
    return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

} // namespace

PasswordCodec::~PasswordCodec() = default;

bool PasswordCodec::IsStored(const QString &text) { return parseStored(text).has_value(); }

QString PasswordCodec::Hash(const QString &password) {
  if (password.isEmpty())
    return {};
  QByteArray salt(kSaltBytes, Qt::Uninitialized);
  // fillRange counts 32-bit words, so 16 bytes make 4 of them; kSaltBytes must stay a multiple of
  // 4, or the last bytes would remain uninitialized.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
  const QByteArray hash = derive(password, salt, kIterations);
  return kScheme + u'$' + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
         QString::fromLatin1(hash.toBase64());
}

QString PasswordCodec::Encode(const QString &password) {
  if (password.isEmpty() || IsStored(password))
    return password;
  return hashOnce(password);
}

QString PasswordCodec::hashOnce(const QString &password) {
  if (password.isEmpty())
    return password;
  if (password != lastPassword_ || lastStored_.isEmpty()) {
    lastStored_ = Hash(password);
    lastPassword_ = password;
  }
  return lastStored_;
}

QString PasswordCodec::Decode(const QString &stored) { return stored; }

bool PasswordCodec::Verify(const QString &typed, const QString &lock) {
  if (const auto stored = parseStored(lock))
    return sameBytes(derive(typed, stored->salt, stored->iterations), stored->hash);
  return sameBytes(typed.toUtf8(), lock.toUtf8());
}

QString PasswordCodec::Encode(const LockPassword &lock) {
  // Clear text goes straight to hashOnce and not through the text overload of Encode, so a
  // password that happens to look like stored text is still hashed.
  return lock.clear_.isEmpty() ? lock.stored_ : hashOnce(lock.clear_);
}

LockPassword LockPassword::FromStored(const QString &stored) {
  LockPassword lock;
  lock.stored_ = stored;
  return lock;
}

LockPassword LockPassword::FromClearText(const QString &password) {
  LockPassword lock;
  lock.clear_ = password;
  return lock;
}

bool LockPassword::Verify(const QString &typed) const {
  // With both members empty this compares with an empty text, which only an empty typed password
  // matches.
  return clear_.isEmpty() ? PasswordCodec::Verify(typed, stored_) : typed == clear_;
}
