#pragma once
// hashMap: a chained hash map keyed by stubString, with 17 buckets.
//
// The walk order is part of the system's behaviour (lists read back from the registry come
// out in it): buckets 0 … 16 in turn and, within a bucket, the most recently inserted entry
// first. The hash runs over the key's UTF-16 code units: h = h * 33 + unit (unsigned 32-bit,
// from 0); the bucket is h % 17. Keys compare case-sensitively.
//
// Nodes come from blocks of `blockSize` nodes on the support heap, handed out through a free
// list; the bucket table is allocated at the first insertion and freed when the last entry
// goes. K is always stubString; KArg is the wide text keys are looked up by.
//
// Running out of memory: SetAt says so in its result (false) and leaves the map as it was, with
// the key's old value where it had one; that covers the node block, the bucket table and the
// copies of the key and the value. The index operator cannot say so: without memory it hands
// out a scratch value that belongs to no entry, so code that must know whether an entry was
// made uses SetAt.
//
// Change count: every operation that can change an entry counts one change, whether it does or
// not: operator[] and SetAt (a writable value), PLookup of a non-const map (a writable
// pointer), RemoveKey and RemoveAll. A reader that kept something built from the entries
// together with GetChangeCount() knows it still holds while the count has not moved. (A value
// pointer or reference that is kept and written through later is not seen: ask again.)
#include "platform/support/CNexorStubObject.h"
#include "platform/support/outOfMemoryFails.h"
#include "platform/support/stubHeap.h"
#include "platform/support/stubString.h"

#include <new>

// Position of a walk; null when the walk is complete.
typedef struct __hashMapPosition {
} * HASHMAP_POSITION;

inline unsigned int hashMapHash(const wchar_t* key)
{
    unsigned int h = 0;
    if (key)
        for (; *key; ++key)
            h = h * 33u + static_cast<unsigned short>(*key);
    return h;
}

template <typename K, typename KArg, typename V, typename VArg> class hashMap : public CNexorStubObject {
public:
    using KeyType = K;
    using ValueType = V;
    static const unsigned int bucketCount = 17;

    explicit hashMap(unsigned int blockSize = 10) : blockSize_(blockSize ? blockSize : 1) {}
    hashMap(const hashMap&) = delete;
    hashMap& operator=(const hashMap&) = delete;
    ~hashMap() override { RemoveAll(); }

    unsigned int GetCount() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    bool Lookup(KArg key, V& value) const
    {
        const Node* node = find(key);
        if (!node)
            return false;
        value = node->value;
        return true;
    }

    // Pointer to the value of `key`, or null.
    V* PLookup(KArg key)
    {
        ++changes_;
        Node* node = find(key);
        return node ? &node->value : nullptr;
    }

    // The value of `key`, adding an entry with a default value when absent. Where no entry can
    // be made (out of memory) a scratch value is returned that belongs to no entry.
    V& operator[](KArg key)
    {
        ++changes_;
        Node* node = find(key);
        if (node)
            return node->value;
        node = insert(key);
        if (!node) {
            scratch_ = V();
            return scratch_;
        }
        return node->value;
    }

    // Sets the value of `key`, adding the entry when absent: true. False when memory ran out,
    // with the map as it was (an existing key keeps its old value).
    bool SetAt(KArg key, VArg value)
    {
        ++changes_;
        Node* node = find(key);
        if (node)
            return assign(node->value, value);
        node = insert(key);
        if (!node)
            return false;
        if (!assign(node->value, value)) {
            RemoveKey(key);
            return false;
        }
        return true;
    }

    bool RemoveKey(KArg key)
    {
        ++changes_;
        if (!buckets_)
            return false;
        const unsigned int bucket = hashMapHash(key) % bucketCount;
        for (Node** link = &buckets_[bucket]; *link; link = &(*link)->next) {
            Node* node = *link;
            if (node->key == key) {
                *link = node->next;
                release(node);
                if (--count_ == 0)
                    RemoveAll();
                return true;
            }
        }
        return false;
    }

    // The number of changes counted so far; it never goes back.
    unsigned long long GetChangeCount() const { return changes_; }

    void RemoveAll()
    {
        ++changes_;
        if (buckets_) {
            for (unsigned int b = 0; b < bucketCount; ++b)
                for (Node* node = buckets_[b]; node; node = node->next) {
                    node->key.~K();
                    node->value.~V();
                }
            twlHeapFree(0, buckets_);
            buckets_ = nullptr;
        }
        while (blocks_) {
            Block* next = blocks_->next;
            twlHeapFree(0, blocks_);
            blocks_ = next;
        }
        freeList_ = nullptr;
        count_ = 0;
    }

    HASHMAP_POSITION GetStartPosition() const
    {
        return reinterpret_cast<HASHMAP_POSITION>(const_cast<Node*>(firstFrom(0)));
    }

    void GetNextAssoc(HASHMAP_POSITION& position, K& key, V& value) const
    {
        const Node* node = reinterpret_cast<const Node*>(position);
        if (!node)
            return;
        key = node->key;
        value = node->value;
        const Node* next = node->next ? node->next : firstFrom(node->bucket + 1);
        position = reinterpret_cast<HASHMAP_POSITION>(const_cast<Node*>(next));
    }

    // The same walk without copying: key and value point into the map until it next changes.
    void GetNextAssoc(HASHMAP_POSITION& position, const K*& key, const V*& value) const
    {
        const Node* node = reinterpret_cast<const Node*>(position);
        if (!node)
            return;
        key = &node->key;
        value = &node->value;
        const Node* next = node->next ? node->next : firstFrom(node->bucket + 1);
        position = reinterpret_cast<HASHMAP_POSITION>(const_cast<Node*>(next));
    }

    // Whether the bucket table is allocated (it is freed when the last entry goes).
    bool HasBucketTable() const { return buckets_ != nullptr; }

private:
    struct Node {
        Node* next;
        unsigned int bucket;
        unsigned int hash; // of the key, whole
        K key;
        V value;
    };
    struct Block {
        Block* next;
        // followed by blockSize_ nodes
        Node* nodes() { return reinterpret_cast<Node*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(Node) == 0, "nodes follow the block header");

    Node* find(KArg key) const
    {
        if (!buckets_)
            return nullptr;
        // The full hash is compared first: a bucket holds a 17th of the entries, and comparing
        // texts is what a lookup would otherwise spend its time on.
        const unsigned int hash = hashMapHash(key);
        for (Node* node = buckets_[hash % bucketCount]; node; node = node->next)
            if (node->hash == hash && node->key == key)
                return node;
        return nullptr;
    }

    const Node* firstFrom(unsigned int bucket) const
    {
        if (!buckets_)
            return nullptr;
        for (; bucket < bucketCount; ++bucket)
            if (buckets_[bucket])
                return buckets_[bucket];
        return nullptr;
    }

    Node* insert(KArg key)
    {
        if (!buckets_) {
            buckets_ = static_cast<Node**>(twlHeapAlloc(HEAP_ZERO_MEMORY, sizeof(Node*) * bucketCount));
            if (!buckets_)
                return nullptr;
        }
        if (!freeList_) {
            Block* block = static_cast<Block*>(twlHeapAlloc(0, sizeof(Block) + sizeof(Node) * blockSize_));
            if (!block) {
                if (count_ == 0)
                    RemoveAll(); // no entry: no table either, as before
                return nullptr;
            }
            block->next = blocks_;
            blocks_ = block;
            // Chained so that the block's first node is taken first.
            Node* nodes = block->nodes();
            for (unsigned int i = blockSize_; i-- > 0;) {
                nodes[i].next = freeList_;
                freeList_ = &nodes[i];
            }
        }
        Node* node = freeList_;
        const unsigned int hash = hashMapHash(key);
        const unsigned int bucket = hash % bucketCount;
        const bool keyMade = outOfMemoryFails(false, [&] {
            ::new (static_cast<void*>(&node->key)) K(key);
            return true;
        });
        if (!keyMade) {
            if (count_ == 0)
                RemoveAll(); // no entry: no table either, as before
            return nullptr;
        }
        freeList_ = node->next;
        ::new (static_cast<void*>(&node->value)) V();
        node->bucket = bucket;
        node->hash = hash;
        node->next = buckets_[bucket];
        buckets_[bucket] = node;
        ++count_;
        return node;
    }

    // value = from; false (value unchanged) when memory ran out.
    static bool assign(V& value, VArg from)
    {
        return outOfMemoryFails(false, [&] {
            value = from;
            return true;
        });
    }

    void release(Node* node)
    {
        node->key.~K();
        node->value.~V();
        node->next = freeList_;
        freeList_ = node;
    }

    Node** buckets_ = nullptr;
    unsigned int count_ = 0;
    Node* freeList_ = nullptr;
    Block* blocks_ = nullptr;
    unsigned int blockSize_;
    V scratch_{};
    unsigned long long changes_ = 0;
};
