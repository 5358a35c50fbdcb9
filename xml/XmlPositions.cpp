// Named positions: the cursor saved under a name and restored later. They hold
// element indices, so they last until the next parse; removing an element
// drops the positions that name it.
#include "XmlDocument.h"

namespace
{
// The sum of the name's bytes, each taken from 0 to 255, modulo the bucket count.
int BucketOf(const char* name)
{
    // Bytes are read as unsigned, so a byte above 127 adds 128 to 255 rather than a negative
    // value; "ab" sums to 97 + 98 = 195 before the modulo.
    unsigned long sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        sum += *p;
    return static_cast<int>(sum % NamedPositionTable::kBuckets);
}
}  // namespace

bool CXmlDocument::SaveNamedPosition(const char* name)
{
    if (name == nullptr)
        return false;
    NamedPosition record;
    record.name = name;
    // The deepest level that is set wins: child, then main. With neither, the parent is saved
    // without a level flag, which Restore reads as level 0.
    if (childPos != 0)
    {
        record.pos = childPos;
        record.flags = NP_CHILD;
    }
    else if (mainPos != 0)
    {
        record.pos = mainPos;
        record.flags = NP_MAIN;
    }
    else
        record.pos = parentPos;
    record.flags |= NP_USED;

    if (!namedPositions)
        namedPositions.reset(new NamedPositionTable);
    std::vector<NamedPosition>& bucket = namedPositions->buckets[BucketOf(name)];
    size_t slot = 0;
    // A new bucket gets two slots: the record goes into slot 0, and slot 1 carries the end mark.
    if (bucket.empty())
    {
        bucket.resize(2);
        bucket[1].flags = NP_LAST;
    }
    else
    {
        for (slot = 0;; ++slot)
        {
            NamedPosition& s = bucket[slot];
            // Used slots are packed from slot 0, so the first unused slot is free. A slot with the
            // same name is written over, which keeps names unique within a bucket.
            if ((s.flags & NP_USED) == 0 || s.name == record.name)
                break;
            if (s.flags & NP_LAST)
            {
                const size_t n = bucket.size();
                // A full bucket grows to 2n + 10 slots (2 become 14). The end mark moves to the
                // new last slot, and the record takes the first new slot.
                bucket.resize(2 * n + 10);
                bucket[n - 1].flags &= ~NP_LAST;
                bucket.back().flags = NP_LAST;
                slot = n;
                break;
            }
        }
    }
    NamedPosition& s = bucket[slot];
    // The record carries over the end mark of the slot it replaces, so the bucket keeps its end.
    record.flags |= s.flags & NP_LAST;
    s = std::move(record);
    return true;
}

bool CXmlDocument::RestoreNamedPosition(const char* name)
{
    if (name == nullptr || !namedPositions)
        return false;
    const std::vector<NamedPosition>& bucket = namedPositions->buckets[BucketOf(name)];
    for (const NamedPosition& s : bucket)
    {
        // The search ends at the first unused slot or at the end mark.
        if ((s.flags & NP_USED) == 0)
            break;
        if (s.name == name)
        {
            // A position whose element is gone restores nothing.
            const bool level0 = (s.flags & (NP_MAIN | NP_CHILD)) == 0;
            // Only a level-0 position may hold 0; any other must still name an element.
            if (!(level0 && s.pos == 0) && !IsElementPos(s.pos))
                return false;
            if (s.flags & NP_CHILD)
            {
                // A child restores its parent as main and its grandparent as parent, or 0 for both
                // where the child has no parent.
                const int main = Rec(s.pos).parent;
                SetPositions(main ? Rec(main).parent : 0, main, s.pos);
            }
            else if (s.flags & NP_MAIN)
                SetPositions(Rec(s.pos).parent, s.pos, 0);
            else
                SetPositions(s.pos, 0, 0);
            return true;
        }
        if (s.flags & NP_LAST)
            break;
    }
    return false;
}

int CXmlDocument::GetNamedPositionBucketSize(const char* name) const
{
    if (name == nullptr || !namedPositions)
        return 0;
    return static_cast<int>(namedPositions->buckets[BucketOf(name)].size());
}

// Drops the positions whose element was removed, keeping the others in order;
// each bucket keeps its size.
void CXmlDocument::PurgeNamedPositions()
{
    if (!namedPositions)
        return;
    for (std::vector<NamedPosition>& bucket : namedPositions->buckets)
    {
        size_t kept = 0;
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            NamedPosition& s = bucket[i];
            const bool last = (s.flags & NP_LAST) != 0;
            // A used record whose element is not marked removed is kept and slides to the front.
            // The slot it moves into keeps its own end mark.
            if ((s.flags & NP_USED) && (Rec(s.pos).flags & ELEM_REMOVED) == 0)
            {
                if (kept != i)
                {
                    bucket[kept].name = std::move(s.name);
                    bucket[kept].pos = s.pos;
                    bucket[kept].flags = (s.flags & ~NP_LAST) | (bucket[kept].flags & NP_LAST);
                }
                ++kept;
            }
            if (last)
                break;
        }
        for (size_t i = kept; i < bucket.size(); ++i)
        {
            // Slots after the kept ones are emptied but keep their end mark, so the bucket's
            // length and end do not change.
            bucket[i].flags &= NP_LAST;
            bucket[i].name.clear();
            bucket[i].pos = 0;
        }
    }
}

void CXmlDocument::CopyNamedPositionsFrom(const CXmlDocument& other)
{
    // Resetting first leaves this document without a table when the other has none.
    namedPositions.reset();
    if (!other.namedPositions)
        return;
    namedPositions.reset(new NamedPositionTable);
    for (int b = 0; b < NamedPositionTable::kBuckets; ++b)
    {
        std::vector<NamedPosition>& to = namedPositions->buckets[b];
        for (const NamedPosition& s : other.namedPositions->buckets[b])
        {
            // Only used records are copied, up to the end mark. The end mark is then set on the
            // last copied record, so a copied bucket is exactly as long as its records.
            if ((s.flags & NP_USED) == 0)
                break;
            to.push_back(s);
            to.back().flags &= ~NP_LAST;
            if (s.flags & NP_LAST)
                break;
        }
        if (!to.empty())
            to.back().flags |= NP_LAST;
    }
}
