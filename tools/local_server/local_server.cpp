/*
 * Wraps pedidos-servidor as a child process. start() passes the loopback host and port 0 so the
 * server picks a free port. It then reads standard output until a URL with that port appears.
 * Standard error collects into log_ for take_log(). stop() asks the server to end and kills it if
 * it does not. write_config_ini writes the client's INI with CRLF line ends.
 */
#include "local_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <utility>

using namespace Qt::StringLiterals;

bool write_config_ini(const QString& data_folder, const QString& ip, const QString& empresa,
                      const QString& id, const QString& chave)
{
    // Plain concatenation: data_folder must end with '/'.
    QFile config(data_folder + u"config.ini"_s);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray text =
        u"[CONFIGURACAO]\r\nEmpresa=%1\r\nIP=%2\r\nID=%3\r\nChave=%4\r\n"_s.arg(empresa, ip, id, chave)
            .toUtf8();
    return config.write(text) == text.size() && config.flush();
}

LocalServer::~LocalServer()
{
    stop();
}

bool LocalServer::start(const QString& program, const QStringList& arguments)
{
    stop();
    port_ = 0;
    problem_.clear();
    process_.start(program, QStringList{u"--host"_s, u"127.0.0.1"_s, u"--port"_s, u"0"_s} + arguments);
    if (!process_.waitForStarted(10000)) {
        problem_ = process_.errorString();
        return false;
    }
    static const QRegularExpression listening(u"https?://[^:]+:(\\d+)"_s);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        // Short waits let a process that has ended be noticed. Output is accumulated because the
        // URL may arrive split across reads.
        process_.waitForReadyRead(100);
        out += process_.readAllStandardOutput();
        const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            port_ = static_cast<quint16>(m.captured(1).toUInt());
            return true;
        }
        // Checked after matching, so output written just before exit still counts.
        if (process_.state() == QProcess::NotRunning) break;
    }
    log_ += QString::fromUtf8(process_.readAllStandardError());
    problem_ = QString::fromUtf8(out) + log_;
    return false;
}

int LocalServer::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // After 30 s it is killed, and the result is -1.
        if (!process_.waitForFinished(30000)) {
            process_.kill();
            process_.waitForFinished(5000);
            return -1;
        }
    }
    // A process that had already ended, or never ran, gives its last exit status.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString LocalServer::take_log()
{
    // Empties log_ and adds any standard error not yet read.
    return std::exchange(log_, {}) + QString::fromUtf8(process_.readAllStandardError());
}
