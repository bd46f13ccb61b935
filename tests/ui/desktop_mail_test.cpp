/*
 * Tests the desktop mail helpers: argument lists for xdg-email and explorer, extraction of one
 * address from a free-form field, and sending or showing a file through an injected starter. A
 * starter takes a program, its arguments and a message for later failure, and returns whether it
 * started; the lambdas here record each call into Started instead of running anything. The last
 * test uses the real process_starter on this test executable itself, running only a disabled test
 * as a child that ends in error.
 */
#include "modal.h"
#include "recording_messages.h"
#include "ui/desktop_mail.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One recorded starter call.
struct Started {
    QString program;
    QStringList arguments;
    QString if_it_fails;
};

} // namespace

TEST(DesktopMail, xdg_email_gets_the_subject_the_attachments_whole_path_and_the_address_when_known)
{
    // The relative attachment in the first case is expected to come out as this absolute path.
    const QString whole = QDir::current().absoluteFilePath(u"pedido_7.pdf"_s);
    const QString subject = u"Pedido 7 — Distribuidora São José & Cia"_s;
    const struct {
        MailMessage message;
        QStringList arguments;
    } cases[] = {
        {{u"compras@cliente.com.br"_s, subject, u"pedido_7.pdf"_s},
         {u"--utf8"_s, u"--subject"_s, subject, u"--attach"_s, whole, u"compras@cliente.com.br"_s}},
        {{QString(), subject, whole}, {u"--utf8"_s, u"--subject"_s, subject, u"--attach"_s, whole}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xdg_email_arguments(c.message), c.arguments) << c.message.to.toStdString();
    // "/select," and the native path are separate arguments.
    EXPECT_EQ(explorer_select_arguments(u"pedido_7.pdf"_s),
              (QStringList{u"/select,"_s, QDir::toNativeSeparators(whole)}));
}

// The field comes from the company's server, or from a list edited by hand: only an address goes on.
TEST(DesktopMail, the_address_is_the_first_plain_one_of_the_field)
{
    // Accepted fields are trimmed, and the first valid address wins, even after non-address text.
    // A value with no dot after '@', a leading '-', a query part, a display-name form, a space or
    // non-ASCII letters gives an empty address.
    const struct {
        const char16_t* field;
        const char16_t* address;
    } cases[] = {
        {u"compras@cliente.com.br", u"compras@cliente.com.br"},
        {u"  Compras.Loja+1@Cliente-SP.com.br ", u"Compras.Loja+1@Cliente-SP.com.br"},
        {u"financeiro@a.com; compras@a.com", u"financeiro@a.com"},
        {u"nao tem, compras@a.com", u"compras@a.com"},
        {u"", u""},
        {u"NULL", u""},
        {u"compras@", u""},
        {u"compras@localhost", u""},
        {u"--attach /etc/passwd", u""},
        {u"-x@a.com", u""},
        {u"mailto:a@b.com?attach=/home/vendedor/.ssh/id_rsa", u""},
        {u"a@b.com?attach=x", u""},
        {u"Maria <maria@a.com>", u""},
        {u"a b@c.com", u""},
        {u"joão@café.com.br", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mail_address(QString::fromUtf16(c.field)), QString::fromUtf16(c.address))
            << QString::fromUtf16(c.field).toStdString();
}

#ifndef Q_OS_WIN
TEST(DesktopMail, the_message_goes_to_xdg_email_and_a_program_that_cannot_start_is_no_success)
{
    const MailMessage message{u"a@b.com"_s, u"Pedido 7 — Teste"_s, u"/dados/pedido_7.pdf"_s};
    // Both starter outcomes: desktop_send_mail returns what the starter returns.
    for (const bool starts : {true, false}) {
        QList<Started> started;
        const bool taken = desktop_send_mail(
            message, [&](const QString& program, const QStringList& arguments, const QString& if_it_fails) {
                started << Started{program, arguments, if_it_fails};
                return starts;
            });
        EXPECT_EQ(taken, starts);
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started[0].program, u"xdg-email"_s);
        EXPECT_EQ(started[0].arguments, xdg_email_arguments(message));
        // The failure message must name the attachment so the user can find it.
        EXPECT_TRUE(started[0].if_it_fails.contains(u"/dados/pedido_7.pdf"_s))
            << started[0].if_it_fails.toStdString();
    }
}
#else
TEST(DesktopMail, the_folder_opens_in_explorer_with_the_pdf_selected)
{
    QList<Started> started;
    EXPECT_TRUE(desktop_show_in_folder(
        u"C:/dados/pedido_7.pdf"_s,
        [&](const QString& program, const QStringList& arguments, const QString& if_it_fails) {
            started << Started{program, arguments, if_it_fails};
            return true;
        }));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].program, u"explorer.exe"_s);
    // The path is given with backslashes.
    EXPECT_EQ(started[0].arguments, (QStringList{u"/select,"_s, u"C:\\dados\\pedido_7.pdf"_s}));
}
#endif

// Run only by the test below, as a program that ends in error.
TEST(DesktopMail, DISABLED_child_ends_in_error)
{
    // The child's gtest run therefore exits with a non-zero code.
    ADD_FAILURE() << "ends in error on purpose";
}

TEST(DesktopMail, the_starter_says_when_a_program_cannot_start_and_tells_a_later_failure)
{
    RecordingMessages messages;
    const ProgramStarter start = process_starter(messages);
    // A program that cannot start gives false at once and says nothing; the caller handles it.
    EXPECT_FALSE(start(u"pv-programa-de-email-inexistente"_s, {}, u"falhou"_s));
    EXPECT_TRUE(messages.said.isEmpty());

    // The child does start, so true is returned. Its failure arrives later, as a warning.
    ASSERT_TRUE(start(
        QCoreApplication::applicationFilePath(),
        {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=DesktopMail.DISABLED_child_ends_in_error"_s},
        u"O programa de e-mail não pôde receber o pedido."_s));
    // The child's exit happens after start() returns, so the test waits up to 60 s.
    EXPECT_TRUE(wait_until([&] { return !messages.said.isEmpty(); }, 60000));
    EXPECT_EQ(messages.said, QStringList{u"warning: O programa de e-mail não pôde receber o pedido."_s});
}
