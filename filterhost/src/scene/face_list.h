// face_list.h -- the faces of a shape as one flat list.
//
// The corners of every face lie one after another in one array of vertex
// indices, and a second array holds where each face ends, so a mesh of a
// million faces is two blocks, not a million.  A face reads as a span of
// its vertex indices:
//
//     for (FaceList::Face face : shape.faces)
//         for (int32_t index : face) ...
//
// Faces are added whole (add) or a corner at a time (addCorner, then
// endFace).
#ifndef FILTERHOST_FACE_LIST_H
#define FILTERHOST_FACE_LIST_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

namespace filterhost {

class FaceList {
   public:
    using Face = std::span<const int32_t>;

    class iterator {
       public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Face;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Face;

        iterator() = default;
        Face operator*() const { return (*list_)[face_]; }
        iterator &operator++() {
            ++face_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++face_;
            return before;
        }
        bool operator==(const iterator &other) const { return face_ == other.face_; }

       private:
        friend class FaceList;
        iterator(const FaceList *list, size_t face) : list_(list), face_(face) {}
        const FaceList *list_ = nullptr;
        size_t face_ = 0;
    };

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // Corners of all faces together.
    size_t corners() const { return indices_.size(); }

    Face operator[](size_t face) const {
        const size_t start = face == 0 ? 0 : ends_[face - 1];
        return Face(indices_.data() + start, ends_[face] - start);
    }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, ends_.size()); }

    void reserve(size_t faces, size_t corners) {
        ends_.reserve(faces);
        indices_.reserve(corners);
    }
    void add(Face face) {
        indices_.insert(indices_.end(), face.begin(), face.end());
        endFace();
    }
    void add(std::initializer_list<int32_t> face) { add(Face(face.begin(), face.size())); }
    // A corner of the face being built; endFace() closes it (a face with no
    // corners is endFace() alone).
    void addCorner(int32_t index) { indices_.push_back(index); }
    void endFace() {
        if (indices_.size() > std::numeric_limits<uint32_t>::max())
            throw std::length_error("face list of more than 2^32 corners");
        ends_.push_back(uint32_t(indices_.size()));
    }
    void clear() {
        ends_.clear();
        indices_.clear();
    }

    // The two arrays: every face's vertex indices in face order, and the end
    // of each face in them (face f is [ends[f-1], ends[f]), face 0 starts at 0).
    const std::vector<int32_t> &indices() const { return indices_; }
    const std::vector<uint32_t> &ends() const { return ends_; }

    bool operator==(const FaceList &other) const = default;

   private:
    std::vector<uint32_t> ends_;
    std::vector<int32_t> indices_;
};

}  // namespace filterhost

#endif  // FILTERHOST_FACE_LIST_H
