#pragma once

#include "store/table_cells.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <string_view>
#include <vector>

namespace table_storage {

// How values go into a field's cell and come out of it, with the table's regional settings. A value
// that does not fit the field raises ConversionError naming the field; a field of a type that cannot
// take the value at all raises it too, naming both types.
class FieldValues {
public:
    FieldValues(const std::vector<FieldDef>& fields, const Regional& regional)
        : fields_(&fields), regional_(&regional)
    {
    }

    void write_integer(int f, Cell& cell, qint64 value) const;
    void write_money(int f, Cell& cell, Money value) const;
    void write_text(int f, Cell& cell, QStringView text) const;
    void write_text(int f, Cell& cell, std::string_view utf8_text) const;
    void write_date(int f, Cell& cell, const QDate& date) const;

    int integer_of(int f, const CellView& v) const;
    QString text_of(int f, const CellView& v) const;
    Money money_of(int f, const CellView& v) const;
    double number_of(int f, const CellView& v) const;
    QDate date_of(int f, const CellView& v) const;
    // The value as a grid shows it: a number, a date or text; null for a null cell.
    QVariant variant_of(int f, const CellView& v) const;

    // A value to look for, converted to the field's type; nullopt when no stored value can equal it.
    std::optional<Cell> probe(int f, const QVariant& value) const;

    [[noreturn]] void bad_value(int f, const QString& value) const;

private:
    const FieldDef& field(int f) const { return (*fields_)[static_cast<std::size_t>(f)]; }
    [[noreturn]] void bad_type(int f, const QString& what) const;
    [[noreturn]] void not_a(int f, const QString& what, const QString& text) const;
    std::int32_t to_int32(int f, double v, const QString& shown) const;
    std::int32_t to_int32(int f, Money v) const;
    std::int32_t to_julian(int f, const QDate& date) const;
    QString number_text(double v) const;
    void convert_text(int f, Cell& cell, QStringView text) const;

    const std::vector<FieldDef>* fields_;
    const Regional* regional_;
};

} // namespace table_storage
