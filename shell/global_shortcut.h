#pragma once
// A system-wide hot key: setShortcut binds the first key of a sequence with
// its modifiers, releasing the earlier binding; activated() fires on the main
// thread whatever program has the focus. Through a desktop's shortcut
// service the answer comes later: the binding is pending until
// bindingSettled() says whether the desktop bound it.

#include <QKeySequence>
#include <QObject>

class GlobalShortcut : public QObject
{
    Q_OBJECT
public:
    explicit GlobalShortcut(QObject* parent = nullptr);
    ~GlobalShortcut() override;

    // false when the system refused the combination at once; true when it
    // bound it, or is still to say (isSettled()).
    bool setShortcut(const QKeySequence& shortcut);
    QKeySequence shortcut() const { return m_shortcut; }
    // The system has said whether the combination is bound.
    bool isSettled() const;
    // The combination is bound (false while pending).
    bool isBound() const;

signals:
    void activated();
    // The system said, after setShortcut() returned, whether it bound the
    // combination.
    void bindingSettled(bool bound);

private:
    QKeySequence m_shortcut;
    int m_binding = 0;  // the system's binding, 0 when none
};
