/*
 * Hands an order's PDF to the desktop: on Windows through Simple MAPI, loaded at run time, and
 * elsewhere by starting xdg-email or opening the file manager. process_starter builds the real
 * ProgramStarter. It launches a QProcess that deletes itself when it finishes, waits up to five
 * seconds for it to start, and warns through Messages if the program later ends badly.
 * mail_address reduces a catalogue's e-mail field to one plain address before it reaches the mail
 * program. The argument lists are built by their own functions, apart from the starting.
 */
#include "desktop_mail.h"

#include "core/messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>

#include <mapi.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// Simple MAPI, which every Windows mail program that takes attachments answers: the message opens
// in its window, for the salesperson to send. The ANSI entry point is the one every handler has.
bool send_with_mapi(const MailMessage& message)
{
    // Loaded when needed rather than linked, so a system without mapi32.dll only makes this return
    // false.
    HMODULE mapi = LoadLibraryW(L"mapi32.dll");
    if (!mapi) return false;
    // A DLL without the MAPISendMail export leaves send null: nothing is sent, the library is
    // still freed and false is returned.
    const auto send =
        reinterpret_cast<LPMAPISENDMAIL>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMail")));
    bool sent = false;
    if (send) {
        // The MAPI structs below point into these byte arrays, so they must stay alive until the
        // send call returns; that is why they are locals of this block and not temporaries.
        QByteArray path = QDir::toNativeSeparators(message.attachment).toLocal8Bit();
        QByteArray name = QFileInfo(message.attachment).fileName().toLocal8Bit();
        QByteArray subject = message.subject.toLocal8Bit();
        QByteArray to = message.to.toLocal8Bit();
        // The recipient's address carries the SMTP: type prefix, while its display name is the
        // bare address.
        QByteArray address = "SMTP:" + to;
        MapiFileDesc file{};
        // Simple MAPI reads a position of -1 (all bits set) as "do not place the attachment inside
        // the body text".
        file.nPosition = static_cast<ULONG>(-1);
        file.lpszPathName = path.data();
        file.lpszFileName = name.data();
        MapiRecipDesc recipient{};
        recipient.ulRecipClass = MAPI_TO;
        recipient.lpszName = to.data();
        recipient.lpszAddress = address.data();
        MapiMessage mail{};
        mail.lpszSubject = subject.data();
        mail.nFileCount = 1;
        mail.lpFiles = &file;
        // With no address the message opens without a recipient, and the filled-in recipient
        // struct is left unused.
        if (!to.isEmpty()) {
            mail.nRecipCount = 1;
            mail.lpRecips = &recipient;
        }
        // MAPI_DIALOG opens the compose window instead of sending at once, and MAPI_LOGON_UI lets
        // the handler ask for a logon.
        const ULONG result = send(0, 0, &mail, MAPI_LOGON_UI | MAPI_DIALOG, 0);
        // A message the salesperson closed unsent was still taken.
        sent = result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT;
    }
    // Freed on every path once the library was loaded, so each call loads and unloads it again.
    FreeLibrary(mapi);
    return sent;
}
#endif

} // namespace

ProgramStarter process_starter(Messages& messages)
{
    // messages is captured by reference, so the Messages object must outlive every process this
    // starter launches, up to its finished signal.
    return [&messages](const QString& program, const QStringList& arguments, const QString& if_it_fails) {
        // Not owned by the application: a mail program still open when the program ends stays open.
        auto* process = new QProcess;
        process->setProgram(program);
        process->setArguments(arguments);
        // Both output streams go to the null device, so the program's output is never buffered in
        // this process.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, process,
                         [process, &messages, if_it_fails](int code, QProcess::ExitStatus status) {
                             // deleteLater, because the process is still inside its own finished
                             // signal here.
                             process->deleteLater();
                             // A crash or a non-zero exit is told only when a message was given.
                             // desktop_show_in_folder passes an empty one, so Explorer's exit is
                             // never reported.
                             if ((status != QProcess::NormalExit || code != 0) && !if_it_fails.isEmpty())
                                 messages.warning(if_it_fails);
                         });
        process->start();
        // A program that does not start within 5000 ms is deleted here. Its finished handler then
        // never runs, so if_it_fails covers only failures after a successful start.
        if (process->waitForStarted(5000)) return true;
        delete process;
        return false;
    };
}

QString mail_address(const QString& field)
{
    static const QRegularExpression plain(
        u"^[A-Za-z0-9._%+'][A-Za-z0-9._%+'-]*@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"_s);
    for (const QString& part : field.split(QRegularExpression(u"[;,]"_s))) {
        const QString address = part.trimmed();
        // 254 characters is the longest address accepted; a longer part is skipped and the next
        // one tried.
        if (address.size() <= 254 && plain.match(address).hasMatch()) return address;
    }
    return {};
}

QStringList xdg_email_arguments(const MailMessage& message)
{
    // The attachment path is made absolute, so the started program does not depend on the working
    // directory.
    QStringList arguments{u"--utf8"_s, u"--subject"_s, message.subject, u"--attach"_s,
                          QFileInfo(message.attachment).absoluteFilePath()};
    // The address is the only positional argument and follows every option; with none, the compose
    // window opens with no recipient.
    if (!message.to.isEmpty()) arguments << message.to;
    return arguments;
}

QStringList explorer_select_arguments(const QString& path)
{
    // Two arguments: joined, a path with spaces would be quoted with the option, which Explorer
    // does not read.
    return {u"/select,"_s, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())};
}

bool desktop_send_mail(const MailMessage& message, const ProgramStarter& start)
{
#ifdef Q_OS_WIN
    Q_UNUSED(start);
    // On Windows the starter goes unused, and the MAPI answer alone decides the result.
    return send_with_mapi(message);
#else
    // When xdg-email ends with an error, the warning carries the PDF's path in native separators,
    // so the file can still be found and attached by hand.
    return start(u"xdg-email"_s, xdg_email_arguments(message),
                 u"O programa de e-mail não pôde receber o pedido. O PDF do pedido está em %1."_s.arg(
                     QDir::toNativeSeparators(message.attachment)));
#endif
}

bool desktop_show_in_folder(const QString& path, const ProgramStarter& start)
{
#ifdef Q_OS_WIN
    // if_it_fails is left empty, so Explorer's exit status is never turned into a warning.
    return start(u"explorer.exe"_s, explorer_select_arguments(path), {});
#else
    Q_UNUSED(start);
    // Opens the folder that holds the file, without selecting the file in it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
#endif
}
