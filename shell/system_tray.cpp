#include "shell/system_tray.h"

#include "base/ui_texts.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

SystemTray::SystemTray(QWidget* parent)
    : QSystemTrayIcon(parent)
{
    setIcon(QIcon(QStringLiteral(":/systemtray/tray_icon")));
    m_menu = new QMenu(parent);
    setContextMenu(m_menu);
    setVisible(true);
    m_open = new QAction(this);
    m_exit = new QAction(this);
    retranslate();
    m_menu->addAction(m_open);
    m_menu->addSeparator();
    m_menu->addAction(m_exit);
    setContextMenu(m_menu);
    connect(m_open, SIGNAL(triggered()), this, SLOT(doshowWidget()));
    connect(m_exit, SIGNAL(triggered()), this, SLOT(docloseApp()));
}

SystemTray::~SystemTray()
{
    delete m_menu;
    delete m_open;
    delete m_exit;
}

void SystemTray::retranslate()
{
    m_open->setText(uiText("trayOpen", "Open"));
    m_exit->setText(uiText("trayExit", "Quit"));
}

void SystemTray::doshowWidget()
{
    emit showWidget();
}

void SystemTray::docloseApp()
{
    emit closeApp();
}
