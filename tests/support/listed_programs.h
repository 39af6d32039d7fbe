#pragma once
// Fakes of the running programs and the installed applications: each
// answers the list a test gave it, and counts how often it was asked.

#include "platform/installed_programs.h"
#include "platform/process_list.h"

class ListedProcesses : public ProcessList
{
public:
    QSet<QString> running;
    mutable int asked = 0;

    QSet<QString> runningPrograms() const override
    {
        ++asked;
        return running;
    }
};

class ListedApplications : public InstalledPrograms
{
public:
    QVector<InstalledProgram> installed;
    mutable int asked = 0;

    QVector<InstalledProgram> installedPrograms() const override
    {
        ++asked;
        return installed;
    }
};
