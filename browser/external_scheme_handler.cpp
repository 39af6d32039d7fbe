#include "browser/external_scheme_handler.h"

#include <QWebEngineUrlRequestJob>

void ExternalSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    job->fail(QWebEngineUrlRequestJob::RequestAborted);
}
