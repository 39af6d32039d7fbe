#include "app/built_in_update_source.h"

UpdateSource builtInUpdateSource()
{
    UpdateSource source;
    source.publicKey = QByteArray::fromHex(TESK_UPDATE_PUBLIC_KEY);
    source.serviceBase = chooseServiceBase(QStringLiteral(TESK_UPDATE_SERVICE_DEFAULT),
                                           QString::fromLocal8Bit(qgetenv("TESK_UPDATE_SERVICE")));
    return source;
}
