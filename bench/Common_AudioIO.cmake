dv_add_bench(BM_StreamEngine SOURCES BM_StreamEngine.cpp LIBS dv::audioio)
