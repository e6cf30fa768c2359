// SPDX-License-Identifier: Apache-2.0
#include "app/screenreader.h"

#include <QAccessible>

#ifdef TARNWICK_HAVE_DBUS
#  include <QDBusConnection>
#  include <QDBusConnectionInterface>
#  include <QDBusMessage>
#  include <QDBusVariant>
#  include <QVariant>
#endif

namespace {

#ifdef TARNWICK_HAVE_DBUS
// One property of the accessibility bus's status; false when there is no such bus.
bool statusSays(QDBusConnection &bus, const QString &property)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.a11y.Status") << property;
    // A bus that does not answer must not hold up the start.
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 1000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return false;
    return answer.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}
#endif

} // namespace

bool screenReaderActive()
{
    if (QAccessible::isActive())
        return true;
#ifdef TARNWICK_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only a bus already running is asked: asking would start it otherwise.
    if (!bus.isConnected() || bus.interface() == nullptr
        || !bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value())
        return false;
    // Not IsEnabled: desktops keep it on for every user, reader or not.
    return statusSays(bus, QStringLiteral("ScreenReaderEnabled"));
#else
    return false;
#endif
}

bool screenReaderActiveAtStart()
{
    static const bool active = screenReaderActive();
    return active;
}
