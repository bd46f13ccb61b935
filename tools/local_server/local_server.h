#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Writes config.ini into the data folder (its path ending with '/') as the settings screen leaves it
// for a configured salesperson of the server at ip ("host:port"). False when it cannot be written.
// The defaults are the demo database's salesperson.
bool write_config_ini(const QString& data_folder, const QString& ip,
                      const QString& empresa = QStringLiteral("Teste"),
                      const QString& id = QStringLiteral("1"),
                      const QString& chave = QStringLiteral("47261"));

// pedidos-servidor run by this process on a free loopback port; stopped when the object goes.
class LocalServer {
public:
    LocalServer() = default;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    ~LocalServer();

    // Starts program with --host 127.0.0.1 --port 0 and the arguments, and waits up to two minutes
    // for the port it reports on its standard output. False when it did not start, or ended or
    // stayed silent first; problem() then says why.
    bool start(const QString& program, const QStringList& arguments);
    quint16 port() const { return port_; }
    // The value of the IP setting that reaches it: "127.0.0.1:port".
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(port_); }
    const QString& problem() const { return problem_; }

    // Stops it with SIGTERM (killed after 30 s); its exit code, -1 when it did not end normally.
    int stop();
    // What it wrote to its log (standard error) since the last call.
    QString take_log();

private:
    QProcess process_;
    quint16 port_ = 0;
    QString problem_;
    QString log_; // read before take_log() asked for it
};
