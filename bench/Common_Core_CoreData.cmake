dv_add_bench(BM_ContentLookup SOURCES BM_ContentLookup.cpp LIBS dv::coredata dv::foundation)
