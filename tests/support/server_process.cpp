/*
 * Starts pedidos-servidor for a test in one of two ways. Under Windows, each call becomes a JSON
 * request to a BridgeSession. Elsewhere, a LocalServer child process is used. Both paths fill
 * port_ and database_, and running() depends only on port_ being non-zero. Arguments always get
 * the fixed test day unless they carry their own. The destructor stops the server.
 */
#include "server_process.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList with_test_day(QStringList arguments)
{
    // For example, {"--horario", "x"} becomes {"--horario", "x", "--data-hoje", today() as
    // dd/MM/yyyy}.
    if (!arguments.contains(u"--data-hoje"_s))
        arguments += {u"--data-hoje"_s, ServerProcess::today().toString(u"dd/MM/yyyy"_s)};
    return arguments;
}

} // namespace

#ifdef Q_OS_WIN

#include "wine_bridge.h"

#include <QJsonArray>

ServerProcess::ServerProcess(const QStringList& extra_arguments, const QString& database)
    : bridge_(std::make_unique<BridgeSession>())
{
    QJsonArray arguments;
    for (const QString& argument : with_test_day(extra_arguments))
        arguments.append(is_windows_path(argument) ? unix_path(argument) : argument);
    const QJsonObject answer = bridge_->call(
        {{u"servidor"_s, arguments}, {u"db"_s, is_windows_path(database) ? unix_path(database) : database}});
    // A missing "porta" gives 0, so running() is false.
    port_ = static_cast<quint16>(answer[u"porta"_s].toInt());
    // Taken from the answer because the bridge chooses the path when none is given.
    database_ = answer[u"db"_s].toString();
    if (port_ == 0)
        qWarning("pedidos-servidor did not report its port: %s", qPrintable(answer[u"erro"_s].toString()));
}

ServerProcess::~ServerProcess()
{
    stop();
}

int ServerProcess::stop()
{
    // A missing "saida" gives -1.
    return bridge_->call({{u"parar"_s, true}})[u"saida"_s].toInt(-1);
}

QString ServerProcess::log()
{
    // The bridge keeps the whole log itself, so the answer replaces log_. The non-Windows log()
    // appends instead, because take_log() returns only new text.
    log_ = bridge_->call({{u"registro"_s, true}})[u"texto"_s].toString();
    return log_;
}

#else

ServerProcess::ServerProcess(const QStringList& extra_arguments, const QString& database)
    : database_(database.isEmpty() ? dir_.path() + u"/pedidos.db"_s : database)
{
    const QString binary = qEnvironmentVariable("PV_SERVER_BIN");
    // A server that cannot start fails the test that needs it, not the whole executable.
    if (binary.isEmpty()) {
        ADD_FAILURE() << "PV_SERVER_BIN is not set";
        return;
    }
    if (server_.start(binary, QStringList{u"--db"_s, database_} + with_test_day(extra_arguments)))
        port_ = server_.port();
    else
        qWarning("pedidos-servidor did not report its port: %s", qPrintable(server_.problem()));
}

ServerProcess::~ServerProcess()
{
    stop();
}

int ServerProcess::stop()
{
    return server_.stop();
}

QString ServerProcess::log()
{
    log_ += server_.take_log();
    return log_;
}

#endif

QString ServerProcess::url(const QString& method) const
{
    return u"http://"_s + address() + u"/datasnap/rest/TModuleOnline/"_s + method;
}

QString ServerProcess::address() const
{
    return u"127.0.0.1:"_s + QString::number(port_);
}

QString ServerProcess::database() const
{
    return database_;
}
