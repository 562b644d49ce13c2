// Braces that open no function, and functions the lexical reading must find.
namespace outer {
const char* text = R"({ { {)";  // a raw string's braces
struct holder {
  int a_;
  int b_[2];
  holder(int a) : a_(a), b_{a, a} {
    a_ = '{';
  }
  int value() const { return a_; }
};
/* { */
auto lambda_here = [](int x) -> int {
  return x;
};
int six_lines(int x) {
  if (x > 0) {
    return 1;
  }
  return 0;
}
}  // namespace outer
