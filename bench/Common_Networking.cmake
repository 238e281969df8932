dv_add_bench(BM_MultipartUpload SOURCES BM_MultipartUpload.cpp LIBS dv::common_networking dv::foundation Threads::Threads)
