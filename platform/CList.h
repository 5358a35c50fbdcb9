// CList: an ordered list of values with the handful of list operations the
// dialog uses (append at the tail, remove all, walk from head to tail).
#pragma once

#include <list>

template <class T>
class CList {
public:
    explicit CList(int blockSize = 10) { (void)blockSize; }

    void AddTail(const T& value) { m_items.push_back(value); }
    void RemoveAll() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    typename std::list<T>::const_iterator begin() const { return m_items.begin(); }
    typename std::list<T>::const_iterator end() const { return m_items.end(); }
    typename std::list<T>::iterator begin() { return m_items.begin(); }
    typename std::list<T>::iterator end() { return m_items.end(); }

private:
    std::list<T> m_items;
};
