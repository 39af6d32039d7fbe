#include "device/device_library_choice.h"

#include "base/client_configuration.h"
#include "base/user_folders.h"

bool isPlainLibraryName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

DeviceLibraryChoice chooseDeviceLibrary(const QString& environment, const QString& configured,
                                        bool installedCopy)
{
    struct Given
    {
        QString name;
        const char* source;
    };
    const Given candidates[] = {{environment.trimmed(), "TESK_DEVICE_LIBRARY"},
                                {configured.trimmed(), "the configuration's deviceLibrary"}};
    DeviceLibraryChoice choice;
    for (const Given& candidate : candidates) {
        const QString& given = candidate.name;
        const char* source = candidate.source;
        if (given.isEmpty())
            continue;
        if (isPlainLibraryName(given)) {
            choice.fileName = given;
            return choice;
        }
        if (choice.refused.isEmpty())
            choice.refused = QStringLiteral("%1 \"%2\" is not a file name of the program folder")
                                 .arg(QLatin1String(source), given);
    }
    choice.fileName = QLatin1String(installedCopy ? kRatbagDeviceLibrary : kDemoDeviceLibrary);
    return choice;
}

DeviceLibraryChoice currentDeviceLibraryChoice()
{
    return chooseDeviceLibrary(QString::fromLocal8Bit(qgetenv("TESK_DEVICE_LIBRARY")),
                               clientConfiguration().value(QStringLiteral("deviceLibrary")),
                               installedCopy());
}
