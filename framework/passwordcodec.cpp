#include "passwordcodec.h"

PasswordCodec::~PasswordCodec() = default;
QString PasswordCodec::Encode(const QString &password) { return password; }
QString PasswordCodec::Decode(const QString &stored) { return stored; }
