dv_add_bench(BM_MixAtomicQueue SOURCES BM_MixAtomicQueue.cpp LIBS dv::engine_general)
