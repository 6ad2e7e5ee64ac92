/*
 * Gathers the field table of each record class into one list, so code can walk every class's meta
 * without naming the classes itself.
 */
#include "model/Records.h"

#include "model/DeviceObject.h"

const QList<const RecordMeta*>& allRecordMetas()
{
    // Built on the first call only. Calling each staticMeta() here makes sure each class's meta
    // exists before it is stored.
    static const QList<const RecordMeta*> metas{
        &ItemObject::staticMeta(),        &ProgramObject::staticMeta(),     &DayProgramsObject::staticMeta(),
        &VideoInfoObject::staticMeta(),   &VideoIndexObject::staticMeta(),  &IndexMediaObject::staticMeta(),
        &ActorObject::staticMeta(),       &PSMediaObject::staticMeta(),     &FancyItemObject::staticMeta(),
        &HotWordObject::staticMeta(),     &UserObect::staticMeta(),         &AdObject::staticMeta(),
        &LiveCategoryObject::staticMeta(), &VersionObject::staticMeta(),    &resultObject::staticMeta(),
        &QRCodeImageObject::staticMeta(), &ChannelShotInfo::staticMeta(),   &ChannelShotItem::staticMeta(),
        &CollectOrHistoryObject::staticMeta(), &CollectOrHistoryDetailObject::staticMeta(),
        &ZanVideoObject::staticMeta(),    &ScoreObject::staticMeta(),       &ScoreArgsObject::staticMeta(),
        &ArgList::staticMeta(),           &HomePageOrCategoryObject::staticMeta(), &PlayVideoObject::staticMeta(),
        &LiveObject::staticMeta(),        &VideoLabelTypeObject::staticMeta(), &VideoLabelObject::staticMeta(),
        &PSIndexObject::staticMeta(),     &PSVideoObject::staticMeta(),     &PlayStreamObject::staticMeta(),
        &DeviceObject::staticMeta(),
    };
    // The list is static, so this reference stays valid for the rest of the program, and its order
    // is the order written above.
    return metas;
}
