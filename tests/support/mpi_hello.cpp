// Ranks that say where they run: each sends its host's name round the
// ring of ranks and prints the name it receives beside its own, so a run
// over the test hosts shows that their messages cross between hosts.
#include <mpi.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int rank = 0;
    int ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    char received[256] = {};
    MPI_Sendrecv(host, sizeof host, MPI_CHAR, (rank + 1) % ranks, 0, received, sizeof received, MPI_CHAR,
                 (rank + ranks - 1) % ranks, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    std::printf("rank %d of %d on %s, rank %d on %s\n", rank, ranks, host, (rank + ranks - 1) % ranks, received);
    MPI_Finalize();
}
