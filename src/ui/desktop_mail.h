#pragma once

#include "core/context.h"

#include <QString>
#include <QStringList>

#include <functional>

class Messages;

// Starts a program without waiting for it; false when it cannot start. if_it_fails, when given, is
// told to the salesperson should the program end with an error later.
using ProgramStarter =
    std::function<bool(const QString& program, const QStringList& arguments, const QString& if_it_fails)>;

// The real starter: the program's end is watched, and an error told through messages.
ProgramStarter process_starter(Messages& messages);

// The first plain address (name@domain) of a catalogue's e-mail field, which may hold several
// separated by ';' or ','; empty when there is none. Anything else (a mailto: link, an option, text
// around the address) is left out: it would reach the mail program as more than an address.
QString mail_address(const QString& field);

// xdg-email's arguments for the message: the subject, the attachment, then the address when there is
// one.
QStringList xdg_email_arguments(const MailMessage& message);
// explorer.exe's arguments that open the file's folder with the file selected.
QStringList explorer_select_arguments(const QString& path);

// The desktop's mail program with the message: on Windows the system's mail handler (Simple MAPI);
// elsewhere xdg-email, through start. False when none could take it.
bool desktop_send_mail(const MailMessage& message, const ProgramStarter& start);
// The file's folder: on Windows in Explorer with the file selected, elsewhere with the desktop's
// file manager.
bool desktop_show_in_folder(const QString& path, const ProgramStarter& start);
