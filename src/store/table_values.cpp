/*
 * Converts values between callers' types (64-bit integers, Money, text, dates, QVariant) and the
 * Cell storage of a field, chosen by the field's FieldType and formatted or parsed with the
 * table's regional settings. Each write_* method switches on the field type and fills the matching
 * Cell member. Text written to a non-string field is parsed by convert_text. The *_of readers
 * return zero, empty or invalid for a null cell and otherwise convert the stored member, parsing
 * text fields. Every refusal throws ConversionError through bad_value, bad_type or not_a, which
 * never return. probe builds a Cell to compare against when searching.
 */
#include "table_values.h"

#include "core/errors.h"
#include "core/text.h"

#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace table_storage {

namespace {

// Gives the field type's name for error messages; String leaves the switch and shares the final
// return.
QString type_name(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return u"número inteiro"_s;
    case FieldType::Float:
        return u"número"_s;
    case FieldType::Currency:
        return u"valor monetário"_s;
    case FieldType::Date:
        return u"data"_s;
    case FieldType::String:
        break;
    }
    return u"texto"_s;
}

// Cuts UTF-8 text to its first n characters (n <= 0: no limit).
std::string_view cut_utf8(std::string_view s, int n)
{
    // Every UTF-8 character takes at least one byte, so text of n bytes or fewer already has n
    // characters or fewer and needs no scan.
    if (n <= 0 || s.size() <= static_cast<std::size_t>(n)) return s;
    int count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A byte not of the form 10xxxxxx starts a character, so the cut falls before the (n+1)th
        // start and never splits a character: "ação" with n=2 has starts at bytes 0, 1, 3 and 5,
        // and the cut at byte 3 gives "aç".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

QStringView cut_utf16(QStringView s, int n)
{
    // size() counts UTF-16 units, and each character takes at least one unit, so n units or fewer
    // need no cut.
    if (n <= 0 || s.size() <= n) return s;
    int count = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (count == n) return s.first(i);
        ++count;
        // A surrogate pair is counted once and stepped over whole, so the cut never lands between
        // its halves; a lone surrogate counts as one character.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    }
    return s;
}

void set_cut_text(Cell& cell, QStringView text, int size)
{
    // The limit is applied in characters before encoding, so size bounds characters, not UTF-8
    // bytes.
    const QByteArray bytes = cut_utf16(text, size).toUtf8();
    cell.s.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

void FieldValues::bad_value(int f, const QString& value) const
{
    // The message quotes the rejected value (through outside_text, limit 100), then the field's
    // name and its type's name.
    throw ConversionError(u"\"%1\" não é um valor válido para o campo %2 (%3)."_s.arg(
        outside_text(value, 100), field(f).name, type_name(field(f).type)));
}

void FieldValues::bad_type(int f, const QString& what) const
{
    throw ConversionError(u"O campo %1 (%2) não pode ser lido ou escrito como %3."_s.arg(
        field(f).name, type_name(field(f).type), what));
}

// Text read from a string field that is not what the caller asked for; `what` carries its article.
void FieldValues::not_a(int f, const QString& what, const QString& text) const
{
    throw ConversionError(u"\"%1\" não é %2 (campo %3)."_s.arg(outside_text(text, 100), what, field(f).name));
}

std::int32_t FieldValues::to_int32(int f, double v, const QString& shown) const
{
    // Rounding comes first so the range check and the cast see the same whole value; NaN and
    // infinities are rejected and reported with the caller's text.
    const double r = std::nearbyint(v);
    if (!std::isfinite(r) || !fits_int32(r)) bad_value(f, shown);
    return static_cast<std::int32_t>(r);
}

// A number into an integer field: a half goes to the even neighbour.
std::int32_t FieldValues::to_int32(int f, Money v) const
{
    const std::int64_t r = v.whole_half_even();
    if (!fits_int32(r)) bad_value(f, v.shortest(regional_->decimal_separator));
    return static_cast<std::int32_t>(r);
}

std::int32_t FieldValues::to_julian(int f, const QDate& date) const
{
    // Dates live in the cell's 32-bit integer as Julian day numbers; a day outside that range is
    // reported in ISO form.
    const qint64 day = date.toJulianDay();
    if (!fits_int32(day)) bad_value(f, date.toString(Qt::ISODate));
    return static_cast<std::int32_t>(day);
}

QString FieldValues::number_text(double v) const
{
    // Up to 15 significant digits; the '.' that QString::number emits is swapped for the regional
    // separator, so 0.1 becomes "0,1" with a comma.
    QString s = QString::number(v, 'g', 15);
    s.replace(u'.', regional_->decimal_separator);
    return s;
}

// Text into a field of any type other than string, with the regional settings.
void FieldValues::convert_text(int f, Cell& cell, QStringView text) const
{
    // Empty text makes any non-string field null; the cell's other members are left as they were.
    if (text.isEmpty()) {
        cell.null = true;
        return;
    }
    switch (field(f).type) {
    case FieldType::Integer: {
        const std::optional<qint64> v = regional_->to_integer(text);
        // bad_value never returns, so *v is read only after the checks pass; the same holds in
        // every case below.
        if (!v || !fits_int32(*v)) bad_value(f, text.toString());
        cell.i = static_cast<std::int32_t>(*v);
        break;
    }
    case FieldType::Float: {
        const std::optional<double> v = regional_->to_number(text);
        if (!v) bad_value(f, text.toString());
        cell.d = *v;
        break;
    }
    case FieldType::Currency: {
        // Read exactly: "2,675" is 2,6750, not the binary number nearest to it.
        const std::optional<Money> v = Money::parse(text, regional_->decimal_separator);
        if (!v) bad_value(f, text.toString());
        cell.m = v->units();
        break;
    }
    case FieldType::Date: {
        const std::optional<QDate> v = regional_->to_date(text);
        if (!v) bad_value(f, text.toString());
        cell.i = to_julian(f, *v);
        break;
    }
    // Reached only for a string field passed here directly; nothing is stored, but the cell is
    // still marked non-null.
    case FieldType::String:
        break;
    }
    cell.null = false;
}

void FieldValues::write_integer(int f, Cell& c, qint64 value) const
{
    switch (field(f).type) {
    case FieldType::Integer:
        // The 64-bit value must fit int32 before narrowing.
        if (!fits_int32(value)) bad_value(f, QString::number(value));
        c.i = static_cast<std::int32_t>(value);
        break;
    case FieldType::Float:
        c.d = static_cast<double>(value);
        break;
    case FieldType::Currency: {
        // An empty result from from_whole is reported as a bad value.
        const std::optional<Money> m = Money::from_whole(value);
        if (!m) bad_value(f, QString::number(value));
        c.m = m->units();
        break;
    }
    case FieldType::String:
        // Decimal digits are one byte each, so the cut by characters is also a cut by bytes.
        c.s.assign(cut_utf8(std::to_string(value), field(f).size));
        break;
    case FieldType::Date:
        // bad_type throws, so the null flag below is never cleared for a date field.
        bad_type(f, u"número inteiro"_s);
    }
    c.null = false;
}

void FieldValues::write_money(int f, Cell& c, Money value) const
{
    switch (field(f).type) {
    case FieldType::Integer:
        c.i = to_int32(f, value);
        break;
    case FieldType::Float:
        c.d = value.to_double();
        break;
    case FieldType::Currency:
        c.m = value.units();
        break;
    case FieldType::String:
        // Money goes into text in its shortest form with the regional separator, cut to the field
        // size.
        set_cut_text(c, value.shortest(regional_->decimal_separator), field(f).size);
        break;
    case FieldType::Date:
        bad_type(f, u"valor monetário"_s);
    }
    c.null = false;
}

void FieldValues::write_text(int f, Cell& c, QStringView text) const
{
    // Only string fields keep the text as given; every other type parses it with the regional
    // settings.
    if (field(f).type != FieldType::String) {
        convert_text(f, c, text);
        return;
    }
    set_cut_text(c, text, field(f).size);
    c.null = false;
}

void FieldValues::write_text(int f, Cell& c, std::string_view utf8_text) const
{
    if (field(f).type != FieldType::String) {
        // Non-string fields get the same parsing as the QStringView overload.
        convert_text(f, c, qs(utf8_text));
        return;
    }
    // String fields are cut on UTF-8 character starts directly, without going through UTF-16.
    c.s.assign(cut_utf8(utf8_text, field(f).size));
    c.null = false;
}

void FieldValues::write_date(int f, Cell& c, const QDate& date) const
{
    // An invalid date nulls the cell and empties its text before any type check, so it is accepted
    // for a field of any type.
    if (!date.isValid()) {
        c.null = true;
        c.s.clear();
        return;
    }
    switch (field(f).type) {
    case FieldType::Date:
        c.i = to_julian(f, date);
        break;
    case FieldType::String:
        // Stored as text in the regional short date format, cut to the field size.
        set_cut_text(c, regional_->format_date(date, regional_->short_date_format), field(f).size);
        break;
    // Integer, Float and Currency fields cannot take a date.
    default:
        bad_type(f, u"data"_s);
    }
    c.null = false;
}

int FieldValues::integer_of(int f, const CellView& v) const
{
    // Null reads as 0, not as an error.
    if (v.null) return 0;
    switch (field(f).type) {
    case FieldType::Integer:
        return v.i;
    case FieldType::Float:
        // Rounded to nearest by to_int32; an out-of-range value is reported with its regional
        // text.
        return to_int32(f, v.d, number_text(v.d));
    case FieldType::Currency:
        // Rounds half to even: 2,5 gives 2 and 3,5 gives 4.
        return to_int32(f, Money::from_units(v.m));
    case FieldType::String: {
        const QString text = qs(v.s);
        const std::optional<qint64> n = regional_->to_integer(text);
        // not_a receives the expected kind with its article, plus the text that failed.
        if (!n || !fits_int32(*n)) not_a(f, u"um número inteiro válido"_s, text);
        return static_cast<int>(*n);
    }
    case FieldType::Date:
        break;
    }
    // Only Date leaves the switch, so date fields cannot be read as integers.
    bad_type(f, u"número inteiro"_s);
}

QString FieldValues::text_of(int f, const CellView& v) const
{
    if (v.null) return {};
    switch (field(f).type) {
    case FieldType::Integer:
        return QString::number(v.i);
    case FieldType::Float:
        return number_text(v.d);
    case FieldType::Currency:
        return Money::from_units(v.m).shortest(regional_->decimal_separator);
    case FieldType::Date:
        // Julian day back to a date in the short regional format, the same form write_date stores
        // in string fields.
        return regional_->format_date(QDate::fromJulianDay(v.i), regional_->short_date_format);
    case FieldType::String:
        break;
    }
    return qs(v.s);
}

double FieldValues::number_of(int f, const CellView& v) const
{
    if (v.null) return 0;
    switch (field(f).type) {
    case FieldType::Integer:
        return v.i;
    case FieldType::Float:
        return v.d;
    case FieldType::Currency:
        // The exact money value becomes the nearest double.
        return Money::from_units(v.m).to_double();
    case FieldType::String: {
        const QString text = qs(v.s);
        const std::optional<double> n = regional_->to_number(text);
        if (!n) not_a(f, u"um número válido"_s, text);
        return *n;
    }
    case FieldType::Date:
        break;
    }
    // Only Date fields reach here.
    bad_type(f, u"número"_s);
}

Money FieldValues::money_of(int f, const CellView& v) const
{
    if (v.null) return {};
    switch (field(f).type) {
    case FieldType::Integer:
        // Widening to 64 bits before multiplying by kScale keeps the product from overflowing 32
        // bits.
        return Money::from_units(std::int64_t{v.i} * Money::kScale);
    case FieldType::Float:
        // Unlike parse below, this starts from a binary double, so it need not be exact.
        return Money::from_double(v.d);
    case FieldType::Currency:
        return Money::from_units(v.m);
    case FieldType::String: {
        const QString text = qs(v.s);
        // Parsed exactly, the same way convert_text reads currency input.
        const std::optional<Money> n = Money::parse(text, regional_->decimal_separator);
        if (!n) not_a(f, u"um número válido"_s, text);
        return *n;
    }
    case FieldType::Date:
        break;
    }
    bad_type(f, u"valor monetário"_s);
}

QDate FieldValues::date_of(int f, const CellView& v) const
{
    // A default QDate is invalid, which is how a null cell reads here.
    if (v.null) return {};
    switch (field(f).type) {
    case FieldType::Date:
        return QDate::fromJulianDay(v.i);
    case FieldType::String: {
        const QString text = qs(v.s);
        const std::optional<QDate> date = regional_->to_date(text);
        if (!date) not_a(f, u"uma data válida"_s, text);
        return *date;
    }
    // Integer, Float and Currency fields cannot be read as dates.
    default:
        break;
    }
    bad_type(f, u"data"_s);
}

QVariant FieldValues::variant_of(int f, const CellView& v) const
{
    if (v.null) return {};
    switch (field(f).type) {
    case FieldType::Integer:
        return v.i;
    case FieldType::Float:
        return v.d;
    case FieldType::Currency:
        // A grid gets currency as a double, not as Money.
        return Money::from_units(v.m).to_double();
    case FieldType::Date:
        return QDate::fromJulianDay(v.i);
    case FieldType::String:
        break;
    }
    return qs(v.s);
}

std::optional<Cell> FieldValues::probe(int f, const QVariant& value) const
{
    // An invalid QVariant returns this default Cell unchanged.
    Cell c;
    if (!value.isValid()) return c;
    const FieldType type = field(f).type;
    const int id = value.typeId();
    const bool numeric = id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::LongLong ||
                         id == QMetaType::ULongLong || id == QMetaType::Double || id == QMetaType::Float;
    if (type == FieldType::String) {
        // The variant's text is stored without cutting to the field size; empty text counts as
        // null.
        c.s = utf8(value.toString());
        c.null = c.s.empty();
        return c;
    }
    if (type == FieldType::Date && id == QMetaType::QDate) {
        // An invalid date gives the default Cell, as for an invalid variant.
        if (!value.toDate().isValid()) return c;
        c.i = to_julian(f, value.toDate());
        c.null = false;
        return c;
    }
    if (numeric && is_number_type(type)) {
        const double d = value.toDouble();
        if (type == FieldType::Integer) {
            // A fractional value or one outside int32 can match no stored integer: 2.5 gives
            // nullopt, 3.0 gives 3.
            if (d != std::floor(d) || !fits_int32(d)) return std::nullopt;
            c.i = static_cast<std::int32_t>(d);
        } else if (type == FieldType::Currency) {
            c.m = Money::from_double(d).units();
        } else {
            c.d = d;
        }
        c.null = false;
        return c;
    }
    // Everything else (text, a number for a date field, a date for a numeric field) goes through
    // its text form and the regional parser, which throws ConversionError if that text does not
    // parse.
    convert_text(f, c, value.toString());
    return c;
}

} // namespace table_storage
