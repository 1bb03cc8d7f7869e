/*
 * Cuts the value out of a reply, keeping any later "=".
 */
#include "instrumentreply.h"

namespace instrument {

QString ReplyValue(const QString &reply) {
  const qsizetype equals = reply.indexOf(u'=');
  return equals < 0 ? reply : reply.mid(equals + 1);
}

} // namespace instrument
