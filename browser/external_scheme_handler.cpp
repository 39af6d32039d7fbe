#include "browser/external_scheme_handler.h"

#include "platform/platform.h"
#include "platform/shell.h"

#include <QWebEngineUrlRequestJob>

bool mayOpenWithDesktop(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(kHandedOffScheme))
        return true;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

void ExternalSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (mayOpenWithDesktop(job->requestUrl()))
        platform::shell().openWithDesktop(job->requestUrl().toString(QUrl::FullyEncoded));
    job->fail(QWebEngineUrlRequestJob::RequestAborted);
}
