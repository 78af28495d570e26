#pragma once
// Who sweeps which planes: the grid's interior planes split across the
// ranks into slabs of consecutive planes, in order, the first ranks taking
// one plane more where they do not split evenly.
namespace relax19::workers {

struct Slab {
    int first;  // the slab's planes of points, first .. last
    int last;
    int planes() const { return last - first + 1; }
};

// Rank `rank` of `ranks`' planes of the interior 2 .. kLast.
Slab slabOfRank(int rank, int ranks, int kLast);

}  // namespace relax19::workers
