/*
 * An in-memory table stored column by column, with a dataset-style cursor. Each field's values sit
 * in a Column; text shares one arena per column. append or edit loads a one-row buffer, the set_
 * methods write to it, and post stores it or cancel drops it. first, next, locate and
 * set_current_visible also drop a pending insert or edit without storing it. A sorted list of
 * visible row numbers leaves out deleted rows and rows the filter rejects, and signals around
 * every change keep attached models in step. locate builds field indexes on demand, post and
 * delete_current keep them current, and a reset or row exchange discards them.
 */
#include "table.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/text.h"
#include "row_index.h"
#include "table_filter.h"
#include "table_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using namespace table_storage;

struct Table::Impl {
    Table* q = nullptr;
    QString name;
    std::vector<FieldDef> fields;
    Regional regional;
    std::vector<Column> columns;

    std::uint32_t rows = 0; // rows ever stored since the last empty(), deleted ones included
    // One flag per stored row. A deleted row keeps its row number and storage until empty(), so
    // row numbers stay stable.
    std::vector<std::uint8_t> deleted;
    std::vector<std::uint32_t> visible; // visible rows, ascending (row order)

    State state = State::Browse;
    // One cell per field, holding the row under insert or edit. Reads go here instead of storage
    // whenever the state is not Browse.
    std::vector<Cell> buffer;
    // A stored row number, not a visible position; no_row when there is none.
    std::uint32_t current = no_row;
    // Restored by drop_pending when an insert is abandoned, so the cursor goes back where it was.
    std::uint32_t current_before_insert = no_row;
    // Set when next runs past the last visible row or nothing is visible, and cleared by every
    // move to a row.
    bool at_eof = false;

    // Kept even while unfiltered, so set_filtered(true) can parse it later.
    QString filter_text;
    bool filtered = false;
    // Empty when the filter text is blank, in which case every row passes.
    std::optional<TableFilter> active;

    std::vector<std::unique_ptr<RowIndex>> indexes;
    // The field list of the last locate and its index. Repeating the same field list skips
    // splitting names and searching the indexes; drop_indexes clears both.
    QString last_locate_fields;
    RowIndex* last_locate_index = nullptr;

    // Declared after fields and regional, so both are constructed before this member uses them.
    FieldValues values{fields, regional};

    RowCells cells() const { return RowCells{fields, columns}; }

    // --- cells -------------------------------------------------------------------------------

    CellView stored(int f, std::uint32_t row) const
    {
        return table_storage::stored(columns[f], fields[f].type, row);
    }

    CellView read(int f) const
    {
        check_field(f);
        // During insert or edit the buffer answers, so a field set before post reads back its new
        // value.
        if (state != State::Browse) return view(buffer[f]);
        // With no current row every field reads as null.
        if (current == no_row) return {};
        return stored(f, current);
    }

    void check_field(int f) const
    {
        if (f < 0 || f >= static_cast<int>(fields.size()))
            throw Error(u"Campo inexistente na tabela %1 (índice %2)."_s.arg(name).arg(f));
    }

    Cell& writable(int f)
    {
        check_field(f);
        // Writing is allowed only inside an append or edit; in Browse state it raises instead of
        // changing storage.
        if (state == State::Browse)
            throw Error(u"A tabela %1 não está em inclusão nem em edição."_s.arg(name));
        return buffer[f];
    }

    // --- storing -----------------------------------------------------------------------------

    void store_string(Column& c, std::uint32_t row, const Cell& cell, bool fresh)
    {
        // Each row's text is an offset and a length into the column's arena, with null_length
        // marking null. A new row is appended. A changed row is overwritten in place when it fits,
        // otherwise appended, and the bytes it leaves behind are counted as garbage.
        const std::size_t size = cell.null ? 0 : cell.s.size();
        if (fresh) {
            // The arena has to stay below null_length, because offsets are 32-bit and the value
            // null_length itself means null.
            if (c.arena.size() + size > null_length - 1)
                throw Error(u"A tabela %1 excedeu o tamanho máximo de texto."_s.arg(name));
            c.offsets.push_back(static_cast<std::uint32_t>(c.arena.size()));
            c.lengths.push_back(cell.null ? null_length : static_cast<std::uint32_t>(size));
            c.arena.append(cell.s.data(), size);
            return;
        }
        const std::uint32_t old = c.lengths[row] == null_length ? 0 : c.lengths[row];
        // Replacing "ABCDE" with "XY" copies two bytes over the old text and adds 3 to garbage; a
        // longer text leaves all 5 old bytes as garbage.
        if (size <= old) {
            std::memcpy(c.arena.data() + c.offsets[row], cell.s.data(), size);
            c.garbage += old - size;
        } else {
            if (c.arena.size() + size > null_length - 1)
                throw Error(u"A tabela %1 excedeu o tamanho máximo de texto."_s.arg(name));
            c.garbage += old;
            c.offsets[row] = static_cast<std::uint32_t>(c.arena.size());
            c.arena.append(cell.s.data(), size);
        }
        c.lengths[row] = cell.null ? null_length : static_cast<std::uint32_t>(size);
        // The arena is compacted only when more than 1 MiB and more than half of it is garbage, so
        // small overwrites never pay for a rewrite.
        if (c.garbage > (1u << 20) && c.garbage > c.arena.size() / 2) compact(c);
    }

    // Rewrites an arena without the text of overwritten and deleted cells.
    void compact(Column& c)
    {
        std::string fresh;
        fresh.reserve(c.arena.size() - c.garbage);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint32_t n = c.lengths[r];
            // Null and deleted rows get no bytes and become null_length, so a deleted row's text
            // reads as null afterwards; its offset still points inside the new arena.
            if (n == null_length || deleted[r]) {
                c.offsets[r] = static_cast<std::uint32_t>(fresh.size());
                c.lengths[r] = null_length;
                continue;
            }
            const std::uint32_t at = static_cast<std::uint32_t>(fresh.size());
            fresh.append(c.arena, c.offsets[r], n);
            c.offsets[r] = at;
        }
        c.arena = std::move(fresh);
        c.garbage = 0;
    }

    void store(std::uint32_t row, bool fresh)
    {
        // A null is stored as 0 with its null flag set, so the flag, not the value, tells null
        // from zero.
        for (std::size_t f = 0; f < fields.size(); ++f) {
            Column& c = columns[f];
            const Cell& cell = buffer[f];
            switch (fields[f].type) {
            case FieldType::Integer:
            case FieldType::Date:
                if (fresh) {
                    c.ints.push_back(cell.null ? 0 : cell.i);
                    c.nulls.push_back(cell.null);
                } else {
                    c.ints[row] = cell.null ? 0 : cell.i;
                    c.nulls[row] = cell.null;
                }
                break;
            case FieldType::Float:
                if (fresh) {
                    c.reals.push_back(cell.null ? 0 : cell.d);
                    c.nulls.push_back(cell.null);
                } else {
                    c.reals[row] = cell.null ? 0 : cell.d;
                    c.nulls[row] = cell.null;
                }
                break;
            case FieldType::Currency:
                if (fresh) {
                    c.units.push_back(cell.null ? 0 : cell.m);
                    c.nulls.push_back(cell.null);
                } else {
                    c.units[row] = cell.null ? 0 : cell.m;
                    c.nulls[row] = cell.null;
                }
                break;
            case FieldType::String:
                store_string(c, row, cell, fresh);
                break;
            }
        }
    }

    void load_buffer(std::uint32_t row)
    {
        // Copies every field of the row into the buffer, so an edit starts from the stored values.
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const CellView v = stored(static_cast<int>(f), row);
            Cell& c = buffer[f];
            c.null = v.null;
            c.i = v.i;
            c.d = v.d;
            c.m = v.m;
            c.s.assign(v.s);
        }
    }

    void clear_buffer()
    {
        // A new row starts with every field null.
        for (Cell& c : buffer) {
            c.null = true;
            c.i = 0;
            c.d = 0;
            c.m = 0;
            c.s.clear();
        }
    }

    // --- indexes -------------------------------------------------------------------------------

    RowIndex& index_for(const std::vector<int>& key_fields)
    {
        // An index is reused only for the same fields in the same order; otherwise one is built
        // over all stored rows and kept until drop_indexes.
        for (const auto& ix : indexes)
            if (ix->fields() == key_fields) return *ix;
        indexes.push_back(std::make_unique<RowIndex>(key_fields, cells(), rows, deleted));
        return *indexes.back();
    }

    // --- visibility --------------------------------------------------------------------------

    bool passes(std::uint32_t row) const
    {
        // With no filter on, or a blank filter, every row passes.
        if (!filtered || !active) return true;
        return filter_passes(*active, fields[active->field].type, stored(active->field, row));
    }

    // Position of row among the visible rows, or -1.
    int visible_index(std::uint32_t row) const
    {
        if (row == no_row) return -1;
        // The visible list is ascending, so a binary search finds the row's position.
        const auto it = std::lower_bound(visible.begin(), visible.end(), row);
        if (it == visible.end() || *it != row) return -1;
        return static_cast<int>(it - visible.begin());
    }

    TableFilter parse_filter(const QString& expression) const
    {
        return read_filter(expression, fields, name);
    }

    int find(QStringView field_name) const { return field_named(fields, field_name); }

    // --- moves -------------------------------------------------------------------------------

    void drop_pending()
    {
        // An abandoned insert puts the cursor back on the row that was current before append; an
        // abandoned edit keeps its row. Nothing is stored either way.
        if (state == State::Insert) current = current_before_insert;
        state = State::Browse;
    }

    void move_to(std::uint32_t row)
    {
        current = row;
        at_eof = false;
        // Emits the row's visible position, or -1 when there is no row or the filter hides it.
        Q_EMIT q->current_changed(visible_index(current));
    }

    // The rows the filter lets through, in order; between about_to_reset and reset_done.
    void rebuild_visible()
    {
        visible.clear();
        for (std::uint32_t r = 0; r < rows; ++r)
            if (!deleted[r] && passes(r)) visible.push_back(r);
    }

    // The indexes describe rows that are gone: made again by the next locate that needs one.
    void drop_indexes()
    {
        indexes.clear();
        last_locate_index = nullptr;
        last_locate_fields.clear();
    }

    void apply_filter(std::optional<TableFilter> filter, bool on)
    {
        // A pending insert or edit is dropped before the reset, so no half-made row outlives the
        // change of filter.
        drop_pending();
        Q_EMIT q->about_to_reset();
        filtered = on;
        active = std::move(filter);
        rebuild_visible();
        Q_EMIT q->reset_done();
        // The current row stays current while it is still visible: a client picked in a list stays
        // picked when the list clears its search.
        const bool keep = current != no_row && !deleted[current] && passes(current);
        move_to(keep ? current : visible.empty() ? no_row : visible.front());
        // Set after move_to, which clears it, so an empty result reads as end of data.
        at_eof = visible.empty();
    }
};

Table::Table(QString name, std::vector<FieldDef> fields, Regional regional, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    d->name = std::move(name);
    d->fields = std::move(fields);
    d->regional = std::move(regional);
    // One column and one buffer cell per field, so every field index below the field count is
    // valid for both.
    d->columns.resize(d->fields.size());
    d->buffer.resize(d->fields.size());
    setObjectName(d->name);
}

Table::~Table()
{
    // Models still attached see the rows go before the table does.
    Q_EMIT about_to_reset();
    d->visible.clear();
    Q_EMIT reset_done();
}

const QString& Table::name() const
{
    return d->name;
}

const Regional& Table::regional() const
{
    return d->regional;
}

int Table::field_count() const
{
    return static_cast<int>(d->fields.size());
}

const FieldDef& Table::field(int index) const
{
    d->check_field(index);
    return d->fields[index];
}

int Table::field_index(QStringView name) const
{
    // An unknown name raises an error here, where find alone would return -1.
    const int f = d->find(name);
    if (f < 0) throw Error(u"Campo %1 inexistente na tabela %2."_s.arg(name.toString(), d->name));
    return f;
}

Table::State Table::state() const
{
    return d->state;
}

void Table::append()
{
    // A pending insert or edit is dropped, not posted, before the new row starts.
    d->drop_pending();
    d->current_before_insert = d->current;
    d->clear_buffer();
    d->state = State::Insert;
    d->current = no_row;
    d->at_eof = false;
    // The new row has no visible position until it is posted, so -1 is emitted.
    Q_EMIT current_changed(-1);
}

void Table::edit()
{
    // Calling edit again during an insert or edit does nothing and keeps the buffer as it is.
    if (d->state != State::Browse) return;
    if (d->current == no_row) throw Error(u"Não há registro atual para editar na tabela %1."_s.arg(d->name));
    d->load_buffer(d->current);
    d->state = State::Edit;
}

void Table::post()
{
    if (d->state == State::Browse) return;
    if (d->state == State::Insert) {
        // The new row takes the next row number, and its row of every index is filled after it is
        // stored.
        const std::uint32_t row = d->rows;
        d->store(row, true);
        d->deleted.push_back(0);
        ++d->rows;
        d->state = State::Browse;
        for (const auto& ix : d->indexes)
            ix->insert(d->cells(), row);
        // The row becomes current even when the filter rejects it; move_to then reports -1.
        d->current = row;
        if (d->passes(row)) {
            // The newest row comes last in row order, so it is the last visible row.
            const int at = static_cast<int>(d->visible.size());
            Q_EMIT row_about_to_be_inserted(at);
            d->visible.push_back(row);
            Q_EMIT row_inserted(at);
        }
        d->move_to(row);
        return;
    }

    const std::uint32_t row = d->current;
    std::vector<RowIndex*> moved;
    for (const auto& ix : d->indexes) {
        // Only indexes whose key fields change are touched. They are removed while the old key is
        // still in storage and inserted again after store.
        if (ix->key_changed(d->cells(), row, d->buffer)) {
            ix->remove(d->cells(), row);
            moved.push_back(ix.get());
        }
    }
    d->store(row, false);
    d->state = State::Browse;
    for (RowIndex* ix : moved)
        ix->insert(d->cells(), row);

    // Three cases. A row still visible is reported changed. A row the filter now rejects is
    // removed. A row that now passes is inserted at its sorted place: with visible [2,5,9] and row
    // 7 now passing, lower_bound gives position 2 and the list becomes [2,5,7,9].
    const int was = d->visible_index(row);
    const bool now = d->passes(row);
    if (was >= 0 && now) {
        Q_EMIT row_changed(was);
    } else if (was >= 0) {
        Q_EMIT row_about_to_be_removed(was);
        d->visible.erase(d->visible.begin() + was);
        Q_EMIT row_removed(was);
    } else if (now) {
        const auto it = std::lower_bound(d->visible.begin(), d->visible.end(), row);
        const int at = static_cast<int>(it - d->visible.begin());
        Q_EMIT row_about_to_be_inserted(at);
        d->visible.insert(it, row);
        Q_EMIT row_inserted(at);
    }
    d->move_to(row);
}

void Table::cancel()
{
    // In Browse state there is nothing to cancel, and no signal is emitted.
    if (d->state == State::Browse) return;
    d->drop_pending();
    // Reports the position of whatever row is current after the drop.
    Q_EMIT current_changed(current_visible());
}

void Table::delete_current()
{
    // Deleting during an insert only abandons the unsaved row.
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    d->drop_pending();
    const std::uint32_t row = d->current;
    if (row == no_row) return;
    for (const auto& ix : d->indexes)
        ix->remove(d->cells(), row);
    // The row stays in the columns, only flagged, and its text bytes count as garbage for a later
    // compaction.
    d->deleted[row] = 1;
    for (std::size_t f = 0; f < d->fields.size(); ++f)
        if (d->fields[f].type == FieldType::String && d->columns[f].lengths[row] != null_length)
            d->columns[f].garbage += d->columns[f].lengths[row];

    const int at = d->visible_index(row);
    if (at >= 0) {
        Q_EMIT row_about_to_be_removed(at);
        d->visible.erase(d->visible.begin() + at);
        Q_EMIT row_removed(at);
    }
    // The row that followed becomes current, or the last one when the deleted row was last.
    const auto it = std::upper_bound(d->visible.begin(), d->visible.end(), row);
    // With visible [2,5,9], deleting 5 moves to 9; deleting 9 leaves [2,5] and moves to 5.
    std::uint32_t next_row = no_row;
    if (it != d->visible.end())
        next_row = *it;
    else if (!d->visible.empty())
        next_row = d->visible.back();
    d->move_to(next_row);
}

void Table::empty()
{
    d->drop_pending();
    Q_EMIT about_to_reset();
    // Columns are rebuilt from scratch and row numbers restart at 0, so the indexes must be
    // dropped too.
    for (Column& c : d->columns)
        c = Column{};
    d->rows = 0;
    d->deleted.clear();
    d->visible.clear();
    d->drop_indexes();
    Q_EMIT reset_done();
    d->move_to(no_row);
    d->at_eof = true;
}

void Table::take_rows(Table& other)
{
    if (&other == this) return;
    // Fields must match by name, type and size, in the same order, or an error is raised before
    // anything changes.
    const auto same = [](const FieldDef& a, const FieldDef& b) {
        return a.name == b.name && a.type == b.type && a.size == b.size;
    };
    if (!std::equal(d->fields.begin(), d->fields.end(), other.d->fields.begin(), other.d->fields.end(), same))
        throw Error(u"As tabelas %1 e %2 não têm os mesmos campos."_s.arg(d->name, other.d->name));
    d->drop_pending();
    other.d->drop_pending();
    Q_EMIT about_to_reset();
    // The stored rows change places. This table applies its own filter to the rows it receives,
    // and other then empties away the rows it got back.
    std::swap(d->columns, other.d->columns);
    std::swap(d->rows, other.d->rows);
    std::swap(d->deleted, other.d->deleted);
    d->drop_indexes();
    d->rebuild_visible();
    Q_EMIT reset_done();
    d->move_to(d->visible.empty() ? no_row : d->visible.front());
    d->at_eof = d->visible.empty();
    other.empty();
}

void Table::reserve(int rows)
{
    // Reserves capacity only and stores nothing; text arenas are not reserved. Zero or a negative
    // count does nothing.
    if (rows <= 0) return;
    const std::size_t n = static_cast<std::size_t>(rows);
    for (std::size_t f = 0; f < d->fields.size(); ++f) {
        Column& c = d->columns[f];
        switch (d->fields[f].type) {
        case FieldType::Integer:
        case FieldType::Date:
            c.ints.reserve(n);
            c.nulls.reserve(n);
            break;
        case FieldType::Float:
            c.reals.reserve(n);
            c.nulls.reserve(n);
            break;
        case FieldType::Currency:
            c.units.reserve(n);
            c.nulls.reserve(n);
            break;
        case FieldType::String:
            c.offsets.reserve(n);
            c.lengths.reserve(n);
            break;
        }
    }
    d->deleted.reserve(n);
    d->visible.reserve(n);
}

void Table::set_integer(int field, qint64 value)
{
    d->values.write_integer(field, d->writable(field), value);
}

void Table::set_currency(int field, double value)
{
    // The state check comes first, so a call outside insert or edit raises that error before the
    // value is looked at.
    d->writable(field);
    // Beyond a hundred trillion a double no longer holds four decimals, and no amount gets there.
    if (!std::isfinite(value) || std::abs(value) >= 1e14) d->values.bad_value(field, QString::number(value));
    set_money(field, Money::from_double(value));
}

void Table::set_money(int field, Money value)
{
    d->values.write_money(field, d->writable(field), value);
}

void Table::set_text(int field, QStringView text)
{
    d->values.write_text(field, d->writable(field), text);
}

void Table::set_text(int field, std::string_view utf8_text)
{
    d->values.write_text(field, d->writable(field), utf8_text);
}

void Table::set_date(int field, const QDate& date)
{
    d->values.write_date(field, d->writable(field), date);
}

bool Table::is_null(int field) const
{
    // Like all the as_ readers, this reads the buffer during insert or edit and the stored row
    // otherwise.
    return d->read(field).null;
}

int Table::as_integer(int field) const
{
    return d->values.integer_of(field, d->read(field));
}

QString Table::as_text(int field) const
{
    return d->values.text_of(field, d->read(field));
}

Money Table::as_money(int field) const
{
    return d->values.money_of(field, d->read(field));
}

double Table::as_float(int field) const
{
    return d->values.number_of(field, d->read(field));
}

QDate Table::as_date(int field) const
{
    return d->values.date_of(field, d->read(field));
}

void Table::first()
{
    d->drop_pending();
    d->move_to(d->visible.empty() ? no_row : d->visible.front());
    // With nothing visible, there is no current row and eof becomes true.
    d->at_eof = d->visible.empty();
}

void Table::next()
{
    d->drop_pending();
    // With no current row, next only sets eof.
    if (d->current == no_row) {
        d->at_eof = true;
        return;
    }
    const auto it = std::upper_bound(d->visible.begin(), d->visible.end(), d->current);
    // Past the last visible row the cursor stays where it is and only eof is set, so a loop that
    // calls next until eof ends on the last row.
    if (it == d->visible.end()) {
        d->at_eof = true;
        return;
    }
    d->move_to(*it);
}

bool Table::eof() const
{
    // Also true whenever nothing is visible, even if at_eof was never set.
    return d->at_eof || d->visible.empty();
}

int Table::record_count() const
{
    return static_cast<int>(d->visible.size());
}

bool Table::locate(QStringView fields, const QVariantList& values)
{
    RowIndex* ix = d->last_locate_index;
    // Field names are separated by ';', as in "tab_id;pro_id", with spaces trimmed. The cache
    // compares the exact string, so "a;b" after "a; b" misses it but still finds the same index
    // through index_for.
    if (!ix || d->last_locate_fields != fields) {
        std::vector<int> key;
        for (QStringView name : fields.split(u';'))
            key.push_back(field_index(name.trimmed()));
        ix = &d->index_for(key);
        d->last_locate_index = ix;
        d->last_locate_fields = fields.toString();
    }
    // The number of values must match the number of fields, otherwise an error is raised.
    if (static_cast<std::size_t>(values.size()) != ix->fields().size())
        throw Error(u"Localização em %1 com %2 valores para os campos \"%3\"."_s.arg(d->name)
                        .arg(values.size())
                        .arg(fields.toString()));

    std::vector<Cell> probe(ix->fields().size());
    for (std::size_t k = 0; k < probe.size(); ++k) {
        std::optional<Cell> c = d->values.probe(ix->fields()[k], values[static_cast<qsizetype>(k)]);
        // A value that cannot be converted to its field's type matches nothing, and locate returns
        // false without moving.
        if (!c) return false;
        probe[k] = std::move(*c);
    }
    const std::uint32_t found = ix->first(d->cells(), probe);
    if (found == no_row) return false;
    // A pending insert or edit is dropped only when a row is found; a failed locate leaves it
    // untouched.
    d->drop_pending();
    d->move_to(found);
    return true;
}

bool Table::locate(QStringView field, const QVariant& value)
{
    return locate(field, QVariantList{value});
}

void Table::set_filter(const QString& expression)
{
    // While filtered, the new expression applies at once. It is parsed before filter_text changes,
    // so a parse error leaves the old text and filter in place.
    if (d->filtered) {
        std::optional<TableFilter> f;
        if (!expression.trimmed().isEmpty()) f = d->parse_filter(expression);
        d->filter_text = expression;
        d->apply_filter(std::move(f), true);
        return;
    }
    // While unfiltered, the text is only kept, and is parsed when set_filtered(true) is called.
    d->filter_text = expression;
}

const QString& Table::filter() const
{
    return d->filter_text;
}

void Table::set_filtered(bool on)
{
    if (!on) {
        // Turning the filter off when it is already off emits nothing.
        if (d->filtered) d->apply_filter(std::nullopt, false);
        return;
    }
    std::optional<TableFilter> f;
    if (!d->filter_text.trimmed().isEmpty()) f = d->parse_filter(d->filter_text);
    d->apply_filter(std::move(f), true);
}

bool Table::filtered() const
{
    return d->filtered;
}

int Table::current_visible() const
{
    // An inserted row has no visible position until it is posted.
    if (d->state == State::Insert) return -1;
    return d->visible_index(d->current);
}

void Table::set_current_visible(int row)
{
    // Any position out of range means no row, so the cursor leaves every row.
    if (row < 0 || row >= record_count()) row = -1;
    // Re-selecting the row already current keeps a row being edited or inserted.
    if (row == current_visible()) return;
    d->drop_pending();
    // The visible position is turned into a stored row number before moving.
    d->move_to(row < 0 ? no_row : d->visible[static_cast<std::size_t>(row)]);
}

QVariant Table::value_at(int row, int field) const
{
    d->check_field(field);
    // Reads stored values by visible position, never the edit buffer; a position out of range
    // gives an invalid QVariant.
    if (row < 0 || row >= record_count()) return {};
    return d->values.variant_of(field, d->stored(field, d->visible[static_cast<std::size_t>(row)]));
}

std::optional<Money> Table::money_at(int row, int field) const
{
    d->check_field(field);
    if (row < 0 || row >= record_count()) return std::nullopt;
    const std::uint32_t r = d->visible[static_cast<std::size_t>(row)];
    const CellView v = d->stored(field, r);
    // A null cell gives no value, which tells it apart from a zero amount.
    if (v.null) return std::nullopt;
    return d->values.money_of(field, v);
}
