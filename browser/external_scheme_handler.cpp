#include "browser/external_scheme_handler.h"

#include "platform/platform.h"
#include "platform/shell.h"

#include <QWebEngineUrlRequestJob>

void ExternalSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (mayOpenWithDesktop(job->requestUrl()))
        platform::shell().openWithDesktop(job->requestUrl().toString(QUrl::FullyEncoded));
    job->fail(QWebEngineUrlRequestJob::RequestAborted);
}
