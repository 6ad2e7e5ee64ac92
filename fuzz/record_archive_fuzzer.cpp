// Feeds arbitrary bytes to the record archive reader: the first byte picks the
// record class, the rest is read as one record and as a list of that class.
// Whatever it reads must archive again into an archive that reads back the same.
#include "FuzzSupport.h"

#include <cstdint>

namespace {

using fuzz::check;

void roundTrip(const BaseObject& record)
{
    fuzz::checkFields(record);
    const QByteArray again = RecordArchive::archive(record);
    const BaseObjectPtr back = RecordArchive::unarchiveRecord(record.meta(), again);
    check(back != nullptr);
    check(RecordArchive::archive(*back) == again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QList<const RecordMeta*>& metas = allRecordMetas();
    const RecordMeta& meta = *metas[data[0] % metas.size()];
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (const BaseObjectPtr record = RecordArchive::unarchiveRecord(meta, bytes)) {
        check(&record->meta() == &meta);
        roundTrip(*record);
    }
    if (const std::optional<RecordList> list = RecordArchive::unarchiveList(meta, bytes)) {
        for (const BaseObjectPtr& record : *list) {
            check(record && &record->meta() == &meta);
            roundTrip(*record);
        }
        check(RecordArchive::unarchiveList(meta, RecordArchive::archiveList(*list)).has_value());
    }
    return 0;
}
